// Binary values in instance documents: white space collapses before the
// lexical check, so line-wrapped base64 (certificates in SAML metadata) and
// spaced groups are valid, as are lists of binary items; length facets count
// octets, never the spaces.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::schema;

TEST(XsdBinaryWhiteSpace, ValuesAreCheckedAfterCollapse) {
  const std::string s = schema(
      "<xs:element name='r'><xs:complexType><xs:choice maxOccurs='unbounded'>"
      "<xs:element name='b' type='xs:base64Binary'/><xs:element name='h' type='xs:hexBinary'/>"
      "<xs:element name='three'><xs:simpleType><xs:restriction base='xs:base64Binary'><xs:length value='3'/>"
      "</xs:restriction></xs:simpleType></xs:element>"
      "<xs:element name='two'><xs:simpleType><xs:restriction base='xs:hexBinary'><xs:length value='2'/>"
      "</xs:restriction></xs:simpleType></xs:element>"
      "<xs:element name='list'><xs:simpleType><xs:list itemType='xs:base64Binary'/></xs:simpleType></xs:element>"
      "</xs:choice><xs:attribute name='a' type='xs:base64Binary'/></xs:complexType></xs:element>");
  struct Case {
    const char *content;
    int valid;
  };
  const Case cases[] = {
      {"<b>QUJD REVG</b>", 1},
      {"<b>\n    MIIBszCCARygAwIBAgIJ\n    QUJDREVG\n  </b>", 1},
      {"<b>QQ ==</b>", 1},
      {"<b>QUJD  REV</b>", 0},
      {"<b>QR==</b>", 0},
      {"<h> 0aFf\n</h>", 1},
      {"<h>0a Ff</h>", 0},
      {"<three>QU JD</three>", 1},
      {"<three>QUJD REVG</three>", 0},
      {"<two> 0a ff </two>", 0},
      {"<two>\n0aff\n</two>", 1},
      {"<list>QUJD REVG QQ==</list>", 1},
      {"<list>QUJD QQ</list>", 0},
  };
  for (const Case &c : cases) {
    auto out = xsdtest::validate(s, std::string("<r a=' QUJD\tREVG '>") + c.content + "</r>");
    EXPECT_EQ(out.result, c.valid) << c.content;
  }
}

}  // namespace
