// Attribute uses of a complex type derived by restriction
// (derivation-ok-restriction, XML Schema 1.0 Structures 3.4.6): every
// combination of a base use (optional, required, fixed, absent; with or
// without a base attribute wildcard) and what the restriction does with it
// (keeps it, makes it optional, required or prohibited, fixes it, adds it).
// The verdicts were checked against xmllint --schema and xmlschema, which
// differ from them where the recommendation decides otherwise: libxml2
// lets a restriction change or drop a fixed value (2.1.3); xmlschema
// compares fixed values as text ('01' against '1') and refuses a
// prohibited use of a fixed attribute or of one the base lacks, though a
// prohibited use is no attribute use in XML Schema 1.0.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

std::string restriction(const std::string &base_use, const std::string &base_wildcard, const std::string &derived) {
  return schema(
      "<xs:complexType name='B'><xs:sequence><xs:element name='e' minOccurs='0'/></xs:sequence>" + base_use +
      base_wildcard +
      "</xs:complexType><xs:complexType name='D'><xs:complexContent><xs:restriction base='B'><xs:sequence>"
      "<xs:element name='e' minOccurs='0'/></xs:sequence>" +
      derived + "</xs:restriction></xs:complexContent></xs:complexType>");
}

TEST(XsdAttributeRestriction, UsesAgainstTheBase) {
  const std::string optional = "<xs:attribute name='a' type='xs:int'/>";
  const std::string required = "<xs:attribute name='a' type='xs:int' use='required'/>";
  const std::string fixed = "<xs:attribute name='a' type='xs:int' fixed='1'/>";
  const std::string prohibited = "<xs:attribute name='a' use='prohibited'/>";
  const std::string other = "<xs:attribute name='b' type='xs:int'/>";
  const std::string any = "<xs:anyAttribute/>";
  const std::string other_ns = "<xs:anyAttribute namespace='##other'/>";
  struct Case {
    std::string base_use, base_wildcard, derived;
    const char *error;  // a part of the message; NULL when accepted
  };
  const Case cases[] = {
      {optional, "", "", nullptr},
      {optional, "", optional, nullptr},
      {optional, "", required, nullptr},
      {optional, "", fixed, nullptr},
      {optional, "", prohibited, nullptr},
      {required, "", "", nullptr},
      {required, "", required, nullptr},
      {required, "", optional, "derivation-ok-restriction.2.1.1"},
      {required, "", prohibited, "derivation-ok-restriction.3"},
      {fixed, "", fixed, nullptr},
      {fixed, "", "<xs:attribute name='a' type='xs:int' fixed='01'/>", nullptr},
      {fixed, "", "<xs:attribute name='a' type='xs:int' fixed='2'/>", "derivation-ok-restriction.2.1.3"},
      {fixed, "", optional, "derivation-ok-restriction.2.1.3"},
      {fixed, "", prohibited, nullptr},
      // An attribute the base does not have needs the base's wildcard.
      {optional, "", other, "derivation-ok-restriction.2.2"},
      {optional, any, other, nullptr},
      {optional, any, other + any, nullptr},
      {optional, other_ns, other, "derivation-ok-restriction.2.2"},
      {"", "", prohibited, nullptr},
      {"", "", optional, "derivation-ok-restriction.2.2"},
      // The restriction's attribute wildcard lies within the base's and
      // assesses no less strictly.
      {"", any, any, nullptr},
      {"", other_ns, "<xs:anyAttribute namespace='urn:x urn:y'/>", nullptr},
      {"", "", any, "derivation-ok-restriction"},
      {"", other_ns, any, "derivation-ok-restriction.4.2"},
      {"", "<xs:anyAttribute namespace='urn:x'/>", "<xs:anyAttribute namespace='urn:x ##local'/>",
       "derivation-ok-restriction"},
      {"", any, "<xs:anyAttribute processContents='lax'/>", "derivation-ok-restriction.4.3"},
      {"", "<xs:anyAttribute processContents='skip'/>", "<xs:anyAttribute processContents='lax'/>", nullptr},
      // A restricted use's type derives from the base use's.
      {optional, "", "<xs:attribute name='a' type='xs:short'/>", nullptr},
      {optional, "", "<xs:attribute name='a'><xs:simpleType><xs:restriction base='xs:int'><xs:maxInclusive "
                     "value='9'/></xs:restriction></xs:simpleType></xs:attribute>",
       nullptr},
      {optional, "", "<xs:attribute name='a' type='xs:long'/>", "derivation-ok-restriction.2.1.2"},
      {optional, "", "<xs:attribute name='a' type='xs:string'/>", "derivation-ok-restriction.2.1.2"},
      {optional, "", "<xs:attribute name='a'><xs:simpleType><xs:union memberTypes='xs:int xs:boolean'/>"
                     "</xs:simpleType></xs:attribute>",
       "derivation-ok-restriction.2.1.2"},
  };
  for (const Case &c : cases) {
    xsdtest::expect_compile(restriction(c.base_use, c.base_wildcard, c.derived), c.error);
  }
}

// The uses a restriction inherits through an extension and an attribute
// group count as the base's.
TEST(XsdAttributeRestriction, InheritedUsesCount) {
  const std::string text = schema(
      "<xs:attributeGroup name='g'><xs:attribute name='a' use='required'/></xs:attributeGroup>"
      "<xs:complexType name='A'><xs:attributeGroup ref='g'/></xs:complexType>"
      "<xs:complexType name='B'><xs:complexContent><xs:extension base='A'>"
      "<xs:attribute name='b'/></xs:extension></xs:complexContent></xs:complexType>"
      "<xs:complexType name='D'><xs:complexContent><xs:restriction base='B'>"
      "<xs:attribute name='b' use='prohibited'/></xs:restriction></xs:complexContent></xs:complexType>"
      "<xs:complexType name='E'><xs:complexContent><xs:restriction base='B'>"
      "<xs:attribute name='a'/></xs:restriction></xs:complexContent></xs:complexType>");
  auto r = compile(text);
  EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE);
  EXPECT_NE(r.error().find("'a' is required in the base 'B' of complex type 'E'"), std::string::npos) << r.error();
}

}  // namespace
