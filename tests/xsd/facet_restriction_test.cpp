// The facets of a restriction stay within the facets it inherits, from its
// base or from further up the chain, and a type's own bounds are in order.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// `b` restricts `base` with `base_facets`, `m` sits between (no facets of
// its own) and `t` restricts `m` with `facets`.
std::string chain(const char *base, const char *base_facets, const char *facets) {
  // `m` is there so that the facets `t` must respect are not stated by its immediate base. With
  // maxLength 5 on `b` and maxLength 6 on `t`, the schema can be refused only if the check looks
  // past `m` or `m` carries what it inherited. An empty `base_facets` leaves `t` with just its own
  // facets and the bounds of the built-in type.
  return schema(std::string("<xs:simpleType name='b'><xs:restriction base='") + base + "'>" + base_facets +
                "</xs:restriction></xs:simpleType>"
                "<xs:simpleType name='m'><xs:restriction base='b'/></xs:simpleType>"
                "<xs:simpleType name='t'><xs:restriction base='m'>" +
                facets + "</xs:restriction></xs:simpleType>");
}

TEST(XsdFacetRestriction, InheritedFacetsBoundTheDerivedOnes) {
  struct Case {
    const char *base;
    const char *base_facets;
    const char *facets;
    bool accepted;
  };
  // Bounds of different kinds are compared by the values they let through. After minExclusive 10,
  // minInclusive 10 would let 10 back in and is refused, while 11 is accepted; after maxInclusive
  // 10, maxExclusive 10 just narrows the range. Values count, not spellings: 1.50 equals 1.5, and
  // 1.499 lies below both. P27D is within P1M because the shortest month has 28 days. An inherited
  // totalDigits of 2 also limits fractionDigits, so 3 is refused. Two equal exclusive bounds, 1e1
  // and 10, are in order, but an inclusive and an exclusive bound at 5 are not.
  const Case cases[] = {
      {"xs:string", "<xs:maxLength value='5'/>", "<xs:maxLength value='5'/>", true},
      {"xs:string", "<xs:maxLength value='5'/>", "<xs:maxLength value='6'/>", false},
      {"xs:string", "<xs:minLength value='2'/>", "<xs:minLength value='1'/>", false},
      {"xs:string", "<xs:minLength value='2'/>", "<xs:maxLength value='1'/>", false},
      {"xs:string", "<xs:length value='3'/>", "<xs:length value='4'/>", false},
      {"xs:string", "<xs:length value='3'/>", "<xs:length value='3'/>", true},
      {"xs:string", "<xs:maxLength value='3'/>", "<xs:length value='2'/>", true},
      {"xs:decimal", "<xs:totalDigits value='5'/>", "<xs:totalDigits value='4'/>", true},
      {"xs:decimal", "<xs:totalDigits value='5'/>", "<xs:totalDigits value='6'/>", false},
      {"xs:decimal", "<xs:fractionDigits value='2'/>", "<xs:fractionDigits value='3'/>", false},
      {"xs:decimal", "<xs:totalDigits value='2'/>", "<xs:fractionDigits value='3'/>", false},
      {"xs:int", "<xs:minInclusive value='10'/>", "<xs:minInclusive value='9'/>", false},
      {"xs:int", "<xs:minInclusive value='10'/>", "<xs:minInclusive value='10'/>", true},
      {"xs:int", "<xs:minExclusive value='10'/>", "<xs:minInclusive value='10'/>", false},
      {"xs:int", "<xs:minExclusive value='10'/>", "<xs:minInclusive value='11'/>", true},
      {"xs:int", "<xs:maxInclusive value='10'/>", "<xs:maxExclusive value='10'/>", true},
      {"xs:int", "<xs:maxInclusive value='10'/>", "<xs:maxExclusive value='11'/>", false},
      {"xs:int", "<xs:maxExclusive value='10'/>", "<xs:maxInclusive value='10'/>", false},
      {"xs:int", "<xs:maxInclusive value='10'/>", "<xs:minInclusive value='11'/>", false},
      {"xs:decimal", "<xs:minInclusive value='1.50'/>", "<xs:minInclusive value='1.5'/>", true},
      {"xs:decimal", "<xs:minInclusive value='1.50'/>", "<xs:minInclusive value='1.499'/>", false},
      {"xs:date", "<xs:maxInclusive value='2020-01-01'/>", "<xs:maxInclusive value='2020-01-02'/>", false},
      {"xs:date", "<xs:maxInclusive value='2020-01-01'/>", "<xs:maxInclusive value='2019-12-31'/>", true},
      {"xs:duration", "<xs:maxExclusive value='P1M'/>", "<xs:maxExclusive value='P27D'/>", true},
      {"xs:duration", "<xs:maxExclusive value='P1M'/>", "<xs:maxExclusive value='P2M'/>", false},
      // A type's own bounds in order.
      {"xs:int", "", "<xs:minInclusive value='5'/><xs:maxInclusive value='4'/>", false},
      {"xs:int", "", "<xs:minInclusive value='5'/><xs:maxInclusive value='5'/>", true},
      {"xs:int", "", "<xs:minInclusive value='5'/><xs:maxExclusive value='5'/>", false},
      {"xs:int", "", "<xs:minExclusive value='5'/><xs:maxInclusive value='5'/>", false},
      {"xs:double", "", "<xs:minExclusive value='1e1'/><xs:maxExclusive value='10'/>", true},
  };
  for (const Case &c : cases) {
    // All three types are compiled together, so a refusal of `b` or `m` would count as well; their
    // facets therefore have to be valid in each row.
    auto r = compile(chain(c.base, c.base_facets, c.facets));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.base_facets << " then " << c.facets << ": " << r.error();
  }
}

// The built-in lists carry minLength 1 and the built-in integers their
// bounds: a restriction of one stays within them, and may restate the
// inherited minLength beside a length.
TEST(XsdFacetRestriction, FacetsOfTheBuiltInTypesBoundTheDerivedOnes) {
  // xs:positiveInteger starts at 1, so maxExclusive 1 leaves no value and is refused, while
  // maxExclusive 2 leaves the value 1. xs:negativeInteger ends at -1, so minExclusive -1 is
  // refused in the same way. xs:unsignedByte may restate its own maximum of 255. Beside length 5,
  // minLength 1 repeats what xs:IDREFS already has, but minLength 2 is a new value and is refused.
  const struct {
    const char *base;
    const char *facets;
    bool accepted;
  } cases[] = {
      {"xs:NMTOKENS", "<xs:minLength value='0'/>", false},
      {"xs:IDREFS", "<xs:maxLength value='0'/>", false},
      {"xs:ENTITIES", "<xs:minLength value='2'/>", true},
      {"xs:IDREFS", "<xs:length value='5'/><xs:minLength value='1'/>", true},
      {"xs:IDREFS", "<xs:length value='5'/><xs:minLength value='2'/>", false},
      {"xs:positiveInteger", "<xs:maxExclusive value='1'/>", false},
      {"xs:positiveInteger", "<xs:maxExclusive value='2'/>", true},
      {"xs:negativeInteger", "<xs:minExclusive value='-1'/>", false},
      {"xs:unsignedByte", "<xs:maxInclusive value='255'/>", true},
      {"xs:byte", "<xs:minInclusive value='-128'/><xs:maxExclusive value='-128'/>", false},
  };
  for (const auto &c : cases) {
    // The type restricts the built-in type directly, so the limits come from the built-in
    // definition itself and not from a facet written in the schema.
    const std::string body = std::string("<xs:simpleType name='s'><xs:restriction base='") + c.base + "'>" +
                             c.facets + "</xs:restriction></xs:simpleType>";
    auto r = compile(schema(body));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.base << " " << c.facets << ": " << r.error();
  }
}

}  // namespace
