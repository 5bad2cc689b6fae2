// ID values are unique in an instance document and every IDREF names one
// of them, whether the value stands in an attribute, in element content or
// in a list, and whatever restriction of the built-in types carries it.
// Schema documents are held to the same rule through the schema for schema
// documents (their `id` attributes).
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;
using xsdtest::validate;

const std::string kSchema = schema(
    "<xs:simpleType name='code'><xs:restriction base='xs:ID'><xs:maxLength value='4'/></xs:restriction>"
    "</xs:simpleType>"
    "<xs:simpleType name='ids'><xs:list itemType='xs:ID'/></xs:simpleType>"
    "<xs:simpleType name='refs'><xs:list itemType='xs:IDREF'/></xs:simpleType>"
    "<xs:element name='r'><xs:complexType><xs:sequence>"
    "<xs:element name='e' minOccurs='0' maxOccurs='unbounded'><xs:complexType><xs:simpleContent>"
    "<xs:extension base='xs:string'><xs:attribute name='id' type='xs:ID'/><xs:attribute name='c' type='code'/>"
    "<xs:attribute name='l' type='ids'/><xs:attribute name='ref' type='xs:IDREF'/>"
    "<xs:attribute name='refs' type='xs:IDREFS'/><xs:attribute name='lr' type='refs'/>"
    "<xs:attribute name='plain' type='xs:NCName'/></xs:extension></xs:simpleContent></xs:complexType></xs:element>"
    "<xs:element name='k' type='xs:ID' minOccurs='0' maxOccurs='unbounded'/>"
    "<xs:element name='kr' type='xs:IDREF' minOccurs='0' maxOccurs='unbounded'/>"
    "<xs:element name='s' type='ids' minOccurs='0'/>"
    "</xs:sequence></xs:complexType></xs:element>");

TEST(XsdIdentifiers, UniqueIdsAndResolvedReferences) {
  struct Case {
    const char *body;
    int valid;
    const char *message;  // part of the first message, for invalid rows
  };
  const Case cases[] = {
      {"<e id='a'/><e id='b' ref='a'/>", 1, ""},
      {"<e ref='b'/><e id='b'/>", 1, ""},  // a reference may come first
      {"<e id='a'/><e id='a'/>", 0, "cvc-id.2: the ID 'a' is not unique"},
      {"<e id=' a '/><e c='a'/>", 0, "cvc-id.2"},  // restricted ID, white space collapsed
      {"<e id='a'/><k>a</k>", 0, "cvc-id.2"},
      {"<e refs=' x  y '/><e id='y'/><k>x</k><kr>x</kr>", 1, ""},
      {"<e refs='x y'/><e id='x'/>", 0, "cvc-id.1: there is no ID 'y'"},
      {"<e ref='nowhere'/>", 0, "cvc-id.1"},
      {"<kr>gone</kr>", 0, "cvc-id.1"},
      {"<e l='p q'/><e lr='q p'/>", 1, ""},
      {"<e l='p q'/><e id='q'/>", 0, "cvc-id.2"},
      {"<e lr='p'/>", 0, "cvc-id.1"},
      {"<e ref='n'/><s>m n</s>", 1, ""},
      {"<e id='m'/><s>m n</s>", 0, "cvc-id.2"},
      {"<e plain='a'/><e plain='a'/><e id='a'/>", 1, ""},  // not IDs
      {"<e plain='a' ref='a'/>", 0, "cvc-id.1"},
  };
  for (const Case &c : cases) {
    auto out = validate(kSchema, std::string("<r>") + c.body + "</r>");
    EXPECT_EQ(out.result, c.valid) << c.body;
    if (c.valid == 0) {
      ASSERT_FALSE(out.messages.empty()) << c.body;
      EXPECT_NE(out.messages[0].find(c.message), std::string::npos) << c.body << "\n" << out.messages[0];
    }
  }
}

TEST(XsdIdentifiers, SchemaDocumentsWithTheSameIdTwiceAreRefused) {
  auto twice = compile(schema("<xs:element name='a' id='x'/><xs:element name='b' id='x'/>"));
  EXPECT_EQ(twice.status, QUORVEL_ERROR_PARSE);
  EXPECT_NE(twice.error().find("cvc-id.2"), std::string::npos) << twice.error();
  auto distinct = compile(schema("<xs:element name='a' id='x'/><xs:element name='b' id='y'/>"));
  EXPECT_EQ(distinct.status, QUORVEL_OK) << distinct.error();
}

}  // namespace
