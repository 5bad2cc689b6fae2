// Facets checked when a schema is compiled: bound and enumeration values in
// the value space of the base type, length and digit facets consistent
// within one derivation step.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Builds the text of one named simple type, with the facets pasted in unescaped. The tests join
// one or two such types into a schema body, compile it, and look at the status and the start of
// the message. A type used as a base is given the name "n", so that it can stand beside the
// default "t" in one schema.
std::string restriction(const char *base, const char *facets, const char *name = "t") {
  return std::string("<xs:simpleType name='") + name + "'><xs:restriction base='" + base + "'>" + facets +
         "</xs:restriction></xs:simpleType>";
}

TEST(XsdCompileFacets, ValuesOutsideTheBaseRefuseTheSchema) {
  // Admits the integers 10 to 19, since the upper bound is exclusive. The rows that restrict "n"
  // are judged against that range.
  const std::string narrow = restriction("xs:int", "<xs:minInclusive value='10'/><xs:maxExclusive value='20'/>", "n");
  struct Case {
    std::string body;
    // Messages open with the name of the facet or rule that was broken, so a schema refused for
    // some other reason does not pass the test.
    const char *expected;  // start of the message
  };
  // Against "n", a minInclusive of 9 falls just below the range, and a maxInclusive of 20 equals
  // the excluded bound. In the enumeration row 15 is allowed and 25 is not, so a single bad value
  // is enough. The last rows set facets of one step against each other, such as a minLength of 6
  // with a maxLength of 5.
  const Case cases[] = {
      {restriction("xs:decimal", "<xs:enumeration value=''/>"), "enumeration:"},
      {restriction("xs:int", "<xs:maxInclusive value='abc'/>"), "maxInclusive:"},
      {restriction("xs:byte", "<xs:minInclusive value='-129'/>"), "minInclusive:"},
      {restriction("xs:date", "<xs:maxExclusive value='2002-13-01'/>"), "maxExclusive:"},
      {narrow + restriction("n", "<xs:minInclusive value='9'/>"), "minInclusive:"},
      {narrow + restriction("n", "<xs:maxInclusive value='20'/>"), "maxInclusive:"},
      {narrow + restriction("n", "<xs:enumeration value='15'/><xs:enumeration value='25'/>"), "enumeration:"},
      {restriction("xs:string", "<xs:length value='5'/><xs:minLength value='1'/>"), "length-minLength-maxLength:"},
      {restriction("xs:string", "<xs:minLength value='6'/><xs:maxLength value='5'/>"),
       "minLength-less-than-equal-to-maxLength:"},
      {restriction("xs:decimal", "<xs:totalDigits value='2'/><xs:fractionDigits value='3'/>"),
       "fractionDigits-totalDigits:"},
      {restriction("xs:decimal", "<xs:maxInclusive value='5.55'/><xs:maxExclusive value='5.55'/>"),
       "maxInclusive-maxExclusive:"},
      {restriction("xs:date", "<xs:minExclusive value='2000-01-01'/><xs:minInclusive value='2000-01-02'/>"),
       "minInclusive-minExclusive:"},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(c.body));
    EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.body;
    // rfind with a start of 0 can match only at position 0, so this asks whether the message
    // begins with the expected text.
    EXPECT_EQ(std::string(r.error()).rfind(c.expected, 0), 0u) << c.body << "\n" << r.error();
  }
}

TEST(XsdCompileFacets, ValuesInsideTheBasePass) {
  // The same range of 10 to 19 as above, so the two tests show both sides of each limit.
  // maxExclusive 20 passes here though 20 is no value of "n", while maxInclusive 20 is refused
  // there.
  const std::string narrow = restriction("xs:int", "<xs:minInclusive value='10'/><xs:maxExclusive value='20'/>", "n");
  const std::string bodies[] = {
      // an exclusive bound may repeat the base's own
      narrow + restriction("n", "<xs:maxExclusive value='20'/>"),
      narrow + restriction("n", "<xs:minInclusive value='10'/><xs:enumeration value='19'/>"),
      // the bound's own type collapses white space; strings keep theirs
      restriction("xs:dateTime", "<xs:maxInclusive value=' 2002-10-10T12:00:00-05:00 '/>"),
      restriction("xs:string", "<xs:enumeration value=' a b '/><xs:length value='5'/>"),
      restriction("xs:integer", "<xs:totalDigits value='3'/><xs:fractionDigits value='0'/>"),
      restriction("xs:string", "<xs:minLength value='2'/><xs:maxLength value='2'/>"),
  };
  // Equal limits are consistent: minLength 2 with maxLength 2 passes. " a b " has length 5 only
  // because xs:string keeps its outer spaces.
  for (const std::string &body : bodies) {
    auto r = compile(schema(body));
    EXPECT_EQ(r.status, QUORVEL_OK) << body << "\n" << r.error();
  }
}

}  // namespace

namespace {

// The enumeration of a restriction of xs:NOTATION names declared notations
// (by expanded name); a document that takes components from others may
// declare them elsewhere.
TEST(XsdCompileFacets, NotationEnumerationsNameDeclaredNotations) {
  const std::string png = "<xs:notation name='png' public='image/png'/>";
  // With these attributes png is declared in urn:t. The unprefixed name "png" has no namespace and
  // does not match it, while "t:png" does.
  const std::string tns = "targetNamespace='urn:t' xmlns:t='urn:t'";
  // Some rows hold a pointer into tns, so that string has to outlive the table.
  const struct {
    std::string body;
    const char *schema_attributes;
    bool accepted;
  } cases[] = {
      {png + restriction("xs:NOTATION", "<xs:enumeration value='png'/>"), "", true},
      {png + restriction("xs:NOTATION", "<xs:enumeration value='jpeg'/>"), "", false},
      {png + restriction("xs:NOTATION", "<xs:enumeration value='t:png'/>"), tns.c_str(), true},
      {png + restriction("xs:NOTATION", "<xs:enumeration value='png'/>"), tns.c_str(), false},
      {"<xs:import namespace='urn:o'/>" + restriction("xs:NOTATION", "<xs:enumeration value='png'/>"), "", true},
  };
  // The last row is accepted although no png is declared: its import gives no location, and the
  // presence of the import alone lifts the check.
  for (const auto &c : cases) {
    auto r = compile(schema(c.body, c.schema_attributes));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.body << "\n" << r.error();
  }
}

}  // namespace
