// Values as the datatypes define them: each row is a small schema type and
// an instance value with the verdict every conforming validator gives
// (checked against libxml2 and xmlschema while writing the table; libxml2
// alone accepts 11:00:00+02:00 above 10:00:00Z).
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::schema;
using xsdtest::validate;

// One value against one simple type. The pointers are borrowed, so the strings behind type have to
// outlive the table.
struct Row {
  const char *what;
  const char *type;  // the simple type body, its restriction inside <xs:simpleType>
  const char *value;
  int valid;
};

// Declares element v with the given body as its anonymous simple type, matching the <v> documents
// that the row loop builds.
std::string element_schema(const char *type) {
  return schema(std::string("<xs:element name='v'><xs:simpleType>") + type + "</xs:simpleType></xs:element>");
}

// Writes the restriction that element_schema() expects as a body. Facets may be empty, which
// leaves a type with the same values as its base.
std::string restrict(const char *base, const char *facets) {
  return std::string("<xs:restriction base='") + base + "'>" + facets + "</xs:restriction>";
}

TEST(XsdDatatypeValues, FacetsInTheValueSpace) {
  // A restriction of a named list counts items with its length facets.
  const std::string list_schema = schema(
      "<xs:simpleType name='ints'><xs:list itemType='xs:int'/></xs:simpleType>"
      "<xs:simpleType name='five'><xs:restriction base='ints'><xs:length value='5'/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name='atMost2'><xs:restriction base='ints'><xs:maxLength value='2'/></xs:restriction>"
      "</xs:simpleType>"
      "<xs:simpleType name='atLeast3'><xs:restriction base='ints'><xs:minLength value='3'/></xs:restriction>"
      "</xs:simpleType>"
      "<xs:element name='five' type='five'/><xs:element name='two' type='atMost2'/>"
      "<xs:element name='three' type='atLeast3'/><xs:element name='tokens'><xs:simpleType>"
      "<xs:restriction base='xs:NMTOKENS'><xs:length value='2'/></xs:restriction></xs:simpleType></xs:element>");
  // The documents are chosen so that counting characters would give another answer. "1234567
  // 7654321" is two items but 15 characters, so it meets a maxLength of 2 and misses a minLength
  // of 3. "ab cd" is two tokens, while "abcd" is one.
  struct ListRow {
    const char *document;
    int valid;
  } lists[] = {
      {"<five>113 114 115 113 116</five>", 1},
      {"<five>113 114 115</five>", 0},
      {"<two>1234567 7654321</two>", 1},
      {"<two>1 2 3</two>", 0},
      {"<three>1 2 3</three>", 1},
      {"<three>1234567 7654321</three>", 0},
      {"<tokens>ab cd</tokens>", 1},
      {"<tokens>abcd</tokens>", 0},
  };
  for (const ListRow &r : lists) EXPECT_EQ(validate(list_schema, r.document).result, r.valid) << r.document;

  const std::string date_max = restrict("xs:date", "<xs:maxInclusive value='2001-05-20'/>");
  // The bound is zoned, so values are compared as instants: 11:00:00+00:30 is 10:30Z and passes,
  // 11:00:00+02:00 is 09:00Z and fails. A time without a zone could lie up to 14 hours to either
  // side, so 10:00:00 is not certainly later and is refused.
  const std::string time_min = restrict("xs:time", "<xs:minExclusive value='10:00:00Z'/>");
  // A month lasts from 28 to 31 days. P1D is shorter than any month and passes, P32D is longer
  // than any and fails, and P30D has no definite order against P1M, which also fails the bound.
  const std::string duration_max = restrict("xs:duration", "<xs:maxInclusive value='P1M'/>");
  const std::string gmd_min = restrict("xs:gMonthDay", "<xs:minInclusive value='--03-15'/>");
  // The bound has 30 digits, beyond any 64-bit integer, so the comparison has to work on the
  // digits. A value one above the bound fails.
  const std::string big_max = restrict("xs:integer", "<xs:maxExclusive value='123456789012345678901234567890'/>");
  // As a double this bound would round to the same number as 0.1 and let 0.1 through. An extra
  // trailing zero in the value changes nothing.
  const std::string decimal_min = restrict("xs:decimal", "<xs:minInclusive value='0.1000000000000000000001'/>");
  // Digits are counted on the value and not on the text: 1.2300 is 1.23 with two fraction digits,
  // and 000123 has three total digits under the next type.
  const std::string fraction = restrict("xs:decimal", "<xs:fractionDigits value='2'/>");
  const std::string total = restrict("xs:decimal", "<xs:totalDigits value='3'/>");
  // Lengths of binary types count decoded octets: 0a0b is four characters but two octets. For the
  // base64 type below, QUI= holds two octets and QQ== one, though both are four characters long.
  const std::string hex = restrict("xs:hexBinary", "<xs:length value='2'/>");
  const std::string b64 = restrict("xs:base64Binary", "<xs:minLength value='2'/>");
  const std::string qname = restrict("xs:QName", "<xs:length value='1'/>");
  // The matching row spells its three characters in five UTF-8 bytes, so counting bytes would
  // refuse it.
  const std::string chars = restrict("xs:string", "<xs:length value='3'/>");
  const std::string enumerated = restrict("xs:decimal", "<xs:enumeration value='1.5'/>");
  // Near 1.5 neighbouring floats lie about 0.0000001 apart, so 1.5000000001 rounds to 1.5 and
  // meets the bound. Compared as a double it would be above.
  const std::string float_max = restrict("xs:float", "<xs:maxInclusive value='1.5'/>");
  // No facets are needed here: the row offers empty text, which is not an integer and has to be
  // refused instead of skipped as absent.
  const std::string plain_int = restrict("xs:int", "");
  const std::string empty_pattern = restrict("xs:string", "<xs:pattern value=''/>");
  // Enumerations compare values: 13:00:00+01:00 is the same instant as 12:00:00Z, just as 01.50
  // equals the decimal 1.5 above.
  const std::string dt_enum = restrict("xs:dateTime", "<xs:enumeration value='2000-01-01T12:00:00Z'/>");
  // The c_str() pointers stay valid because the strings above are const locals of this test and
  // live past the loop.
  const Row rows[] = {
      {"date above its bound", date_max.c_str(), "2001-05-21", 0},
      {"date at its bound", date_max.c_str(), "2001-05-20", 1},
      {"years of five digits", date_max.c_str(), "10000-01-01", 0},
      {"negative years", date_max.c_str(), "-0044-03-15", 1},
      {"unzoned time within 14 hours of a zoned bound", time_min.c_str(), "10:00:00", 0},
      {"zoned time after the bound", time_min.c_str(), "11:00:00+00:30", 1},
      {"zoned time before the bound", time_min.c_str(), "11:00:00+02:00", 0},
      {"a day is within a month", duration_max.c_str(), "P1D", 1},
      {"30 days is not comparable with a month", duration_max.c_str(), "P30D", 0},
      {"32 days exceed every month", duration_max.c_str(), "P32D", 0},
      {"gMonthDay before its bound", gmd_min.c_str(), "--02-29", 0},
      {"gMonthDay with a zone", gmd_min.c_str(), "--12-25Z", 1},
      {"integers past 64 bits", big_max.c_str(), "12345678901234567890", 1},
      {"integers past 64 bits above the bound", big_max.c_str(), "123456789012345678901234567891", 0},
      {"decimals compared exactly", decimal_min.c_str(), "0.1", 0},
      {"decimals compared exactly, equal", decimal_min.c_str(), "0.10000000000000000000010", 1},
      {"fractionDigits on its own", fraction.c_str(), "1.234", 0},
      {"trailing zeros are not fraction digits", fraction.c_str(), "1.2300", 1},
      {"leading zeros are not total digits", total.c_str(), "000123", 1},
      {"total digits", total.c_str(), "12.34", 0},
      {"hexBinary counts octets", hex.c_str(), "0a0b", 1},
      {"hexBinary counts octets, too few", hex.c_str(), "0a", 0},
      {"base64Binary counts octets", b64.c_str(), "QUI=", 1},
      {"base64Binary counts octets, too few", b64.c_str(), "QQ==", 0},
      {"QName ignores length", qname.c_str(), "abc", 1},
      {"string length counts characters", chars.c_str(), "\xc3\xa9t\xc3\xa9", 1},
      {"enumeration by value", enumerated.c_str(), "01.50", 1},
      {"float bounds in single precision", float_max.c_str(), "1.5000000001", 1},
      {"dateTime enumeration by value", dt_enum.c_str(), "2000-01-01T13:00:00+01:00", 1},
      {"empty text is a value", plain_int.c_str(), "", 0},
      {"the empty pattern matches the empty string", empty_pattern.c_str(), "", 1},
      {"the empty pattern matches nothing else", empty_pattern.c_str(), "a", 0},
  };
  for (const Row &r : rows) {
    // The value is placed between the tags without escaping, so a row must not contain markup
    // characters. An empty value gives <v></v>, an element that is present and has empty text.
    std::string document = std::string("<v>") + r.value + "</v>";
    EXPECT_EQ(validate(element_schema(r.type), document).result, r.valid) << r.what << ": " << r.value;
  }
}

TEST(XsdDatatypeValues, InstanceAttributesAndUntypedElements) {
  // root and free have no type, so they are xs:anyType and accept any attributes, children and
  // text. e is the contrast, with one allowed child and one declared attribute. d has a default
  // that replaces empty content.
  const std::string s = schema(
      "<xs:element name='root'/>"
      "<xs:element name='e'><xs:complexType><xs:sequence><xs:element name='free'/></xs:sequence>"
      "<xs:attribute name='a'/></xs:complexType></xs:element>"
      "<xs:element name='d' type='xs:int' default='3'/>");
  // Starts with a space so that it can follow the element name directly in the documents below.
  const std::string xsi = " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'";
  // The document is a std::string here, since some rows are joined from pieces at run time.
  struct Case {
    std::string document;
    int valid;
  } cases[] = {
      // an element declared without a type takes anything
      {"<root a='1'><x/>text</root>", 1},
      {"<e><free><any/>thing</free></e>", 1},
      {"<e><other/></e>", 0},
      // schema-instance attributes stand on any element
      {"<e" + xsi + " xsi:schemaLocation='a b' a='1'><free/></e>", 1},
      {"<e" + xsi + " xsi:noNamespaceSchemaLocation='x.xsd'><free/></e>", 1},
      {"<e b='1'><free/></e>", 0},
      // an empty element with a default is not an empty value
      {"<d/>", 1},
      {"<d>x</d>", 0},
  };
  // <d/> passes because the default 3 stands in for the missing content and is a valid int, while
  // the text x is checked as written and fails. The attribute b on e shows that undeclared
  // attributes are still refused where xsi ones are let through.
  for (const Case &c : cases) EXPECT_EQ(validate(s, c.document).result, c.valid) << c.document;
}

}  // namespace
