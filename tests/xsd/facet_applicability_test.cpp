// A simple type takes only the facets of its variety and primitive type;
// the integers fix fractionDigits at 0.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Besides `t`, the type under test, every schema declares the list `l`, the union `u` and the
// string restriction `s`, so a case can name one of them as its base without a prefix. `t` may
// refer to them although they come later, because global components can be referenced in any
// order. `facets` is markup and may hold several facets in a row.
std::string restriction(const std::string &base, const std::string &facets) {
  return schema("<xs:simpleType name='t'><xs:restriction base='" + base + "'>" + facets +
                "</xs:restriction></xs:simpleType>"
                "<xs:simpleType name='l'><xs:list itemType='xs:int'/></xs:simpleType>"
                "<xs:simpleType name='u'><xs:union memberTypes='xs:int xs:date'/></xs:simpleType>"
                "<xs:simpleType name='s'><xs:restriction base='xs:string'/></xs:simpleType>");
}

TEST(XsdFacetApplicability, EachFamilyTakesItsFacets) {
  struct Case {
    const char *base;
    const char *facet;
    bool accepted;
  };
  // What counts is the variety first, then the primitive type. `l` is a list of xs:int, yet
  // maxInclusive is refused, because a list takes length facets and not the bounds of its items;
  // for the same reason xs:NMTOKENS takes minLength. `u` has a member xs:int, yet minInclusive is
  // refused, since a union takes just pattern and enumeration. xs:int may restate fractionDigits
  // 0, its fixed value, but not change it to 1.
  const Case cases[] = {
      {"xs:string", "<xs:minInclusive value='10'/>", false},
      {"xs:string", "<xs:totalDigits value='3'/>", false},
      {"xs:string", "<xs:length value='3'/>", true},
      {"s", "<xs:maxExclusive value='b'/>", false},  // through a user base
      {"xs:anyURI", "<xs:maxLength value='3'/>", true},
      {"xs:hexBinary", "<xs:fractionDigits value='0'/>", false},
      {"xs:NMTOKENS", "<xs:minLength value='1'/>", true},
      {"xs:boolean", "<xs:enumeration value='true'/>", false},
      {"xs:boolean", "<xs:length value='4'/>", false},
      {"xs:boolean", "<xs:pattern value='true'/><xs:whiteSpace value='collapse'/>", true},
      {"xs:date", "<xs:maxInclusive value='2020-01-01'/>", true},
      {"xs:date", "<xs:length value='10'/>", false},
      {"xs:double", "<xs:totalDigits value='3'/>", false},
      {"xs:duration", "<xs:minExclusive value='P1D'/>", true},
      {"xs:decimal", "<xs:totalDigits value='3'/><xs:fractionDigits value='2'/>", true},
      {"xs:decimal", "<xs:maxLength value='3'/>", false},
      {"xs:int", "<xs:fractionDigits value='0'/>", true},
      {"xs:int", "<xs:fractionDigits value='1'/>", false},
      {"xs:nonNegativeInteger", "<xs:fractionDigits value='2'/>", false},
      {"xs:decimal", "<xs:fractionDigits value='2'/>", true},
      {"l", "<xs:length value='2'/>", true},
      {"l", "<xs:maxInclusive value='2'/>", false},
      {"l", "<xs:fractionDigits value='0'/>", false},
      {"u", "<xs:enumeration value='1'/><xs:pattern value='\\d'/>", true},
      {"u", "<xs:maxLength value='2'/>", false},
      {"u", "<xs:minInclusive value='1'/>", false},
      {"u", "<xs:whiteSpace value='collapse'/>", false},
  };
  for (const Case &c : cases) {
    auto r = compile(restriction(c.base, c.facet));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.base << " " << c.facet << ": " << r.error();
    // The refusal must name this rule. Without the check a case would also pass when its schema
    // was refused for something else, such as a malformed facet value.
    if (!c.accepted) {
      EXPECT_NE(r.error().find("cos-applicable-facets"), std::string::npos) << r.error();
    }
  }
}

// Only the primitive types restrict xs:anySimpleType: a type of the
// schema's own does not, with facets or without, named or anonymous; lists,
// unions and complex types with xs:anySimpleType content stay open.
TEST(XsdFacetApplicability, NoTypeOfTheSchemaRestrictsAnySimpleType) {
  // Each body is a complete set of top-level components, so that the same base can be tried in a
  // named type, an anonymous type, a list, a union and simple content. The last two entries differ
  // by one minLength: restricting `c` is allowed, adding a facet to it is not.
  const struct {
    const char *body;
    bool accepted;
  } cases[] = {
      {"<xs:simpleType name='s'><xs:restriction base='xs:anySimpleType'/></xs:simpleType>", false},
      {"<xs:simpleType name='s'><xs:restriction base='xs:anySimpleType'><xs:length value='9'/></xs:restriction>"
       "</xs:simpleType>",
       false},
      {"<xs:attribute name='a'><xs:simpleType><xs:restriction base='xs:anySimpleType'/></xs:simpleType>"
       "</xs:attribute>",
       false},
      {"<xs:simpleType name='s'><xs:list itemType='xs:anySimpleType'/></xs:simpleType>", true},
      {"<xs:simpleType name='s'><xs:union memberTypes='xs:anySimpleType xs:int'/></xs:simpleType>", true},
      {"<xs:complexType name='c'><xs:simpleContent><xs:extension base='xs:anySimpleType'/></xs:simpleContent>"
       "</xs:complexType>",
       true},
      {"<xs:element name='e' type='xs:anySimpleType'/>", true},
      // Simple content of xs:anySimpleType takes no facet when restricted.
      {"<xs:complexType name='c'><xs:simpleContent><xs:extension base='xs:anySimpleType'/></xs:simpleContent>"
       "</xs:complexType><xs:complexType name='d'><xs:simpleContent><xs:restriction base='c'>"
       "<xs:minLength value='1'/></xs:restriction></xs:simpleContent></xs:complexType>",
       false},
      {"<xs:complexType name='c'><xs:simpleContent><xs:extension base='xs:anySimpleType'/></xs:simpleContent>"
       "</xs:complexType><xs:complexType name='d'><xs:simpleContent><xs:restriction base='c'/></xs:simpleContent>"
       "</xs:complexType>",
       true},
  };
  // The body is printed with a failure because the entries have no label of their own.
  for (const auto &c : cases) {
    auto r = compile(schema(c.body));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.body << ": " << r.error();
  }
}

}  // namespace
