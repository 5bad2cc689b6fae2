// A complex type derived by restriction accepts no more than its base: its
// content model is compared with the base's case by case (element against
// element, wildcard against wildcard, groups member by member).
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Base type `B` with content `base` and `R` restricting it with `derived`,
// in target namespace urn:t (prefix t), with extra top-level `globals`.
std::string pair(const std::string &base, const std::string &derived, const std::string &globals = "",
                 const std::string &root_attributes = "") {
  // The pieces are joined as text, so `base` and `derived` must each be well-formed markup that
  // may stand at that spot; an empty string is allowed and gives a type with no content. Nothing
  // here sets elementFormDefault, so local elements such as `a` belong to no namespace even though
  // the target namespace is urn:t. The wildcard rows depend on that.
  return schema(globals + "<xs:complexType name='B'>" + base +
                    "</xs:complexType><xs:complexType name='R'><xs:complexContent><xs:restriction base='t:B'>" +
                    derived + "</xs:restriction></xs:complexContent></xs:complexType>",
                "targetNamespace='urn:t' xmlns:t='urn:t' " + root_attributes);
}

// One row of a table: two content models and the verdict on restricting the first by the second.
// The pointers refer to string literals, so a row owns nothing and can be copied freely.
struct Case {
  // Label printed when a row fails; it has no influence on the outcome.
  const char *what;
  const char *base;
  const char *derived;
  // True if the whole schema must compile. False asks for more than a failure: `run` also looks
  // for the restriction constraint in the error text.
  bool accepted;
};

// Builds and compiles a separate schema for each row, so the types B and R of one row cannot clash
// with those of the next. The checks are EXPECTs, which lets the remaining rows run after a
// mismatch. `n` has to be the row count, because the array reaches this function as a bare
// pointer.
void run(const Case *cases, size_t n, const std::string &globals = "", const std::string &root_attributes = "") {
  for (size_t i = 0; i < n; ++i) {
    const Case &c = cases[i];
    auto compiled = compile(pair(c.base, c.derived, globals, root_attributes));
    EXPECT_EQ(compiled.status == QUORVEL_OK, c.accepted) << c.what << ": " << compiled.error();
    // A typing slip in a fragment would also make compilation fail and so satisfy the check above.
    // Searching for the constraint's name shows that the refusal came from the restriction rule. A
    // schema that compiled against expectation has already been reported and is left out here.
    if (!c.accepted && compiled.status != QUORVEL_OK) {
      EXPECT_NE(compiled.error().find("derivation-ok-restriction"), std::string::npos) << c.what;
    }
  }
}

// Nearly all rows hold one element on each side, so a single property decides the verdict. The
// derived occurrence range must lie inside the base's: 1..3 fits in 0..5, but 1..unbounded exceeds
// a maximum of 3, and 1..3 starts below a minimum of 2.
TEST(XsdParticleRestriction, ElementsAgainstElements) {
  // Type rows follow the derivation chain: xs:byte descends from xs:decimal and passes, while
  // xs:integer is an ancestor of xs:int and fails. An element without a type has xs:anyType, which
  // xs:date restricts. Fixed values are compared after white space handling, so 'x  y' and 'x y'
  // are equal as xs:token. '#all' equals the three listed block values, so 'extension' alone drops
  // two. In the last row 0..0 removes `a`, leaving a choice of `b`.
  const Case cases[] = {
      {"same element", "<xs:sequence><xs:element name='a'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", true},
      {"other name", "<xs:sequence><xs:element name='a'/></xs:sequence>",
       "<xs:sequence><xs:element name='b'/></xs:sequence>", false},
      {"narrower range", "<xs:sequence><xs:element name='a' minOccurs='0' maxOccurs='5'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' minOccurs='1' maxOccurs='3'/></xs:sequence>", true},
      {"wider maximum", "<xs:sequence><xs:element name='a' maxOccurs='3'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' maxOccurs='unbounded'/></xs:sequence>", false},
      {"lower minimum", "<xs:sequence><xs:element name='a' minOccurs='2' maxOccurs='3'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' minOccurs='1' maxOccurs='3'/></xs:sequence>", false},
      {"restricted type", "<xs:sequence><xs:element name='a' type='xs:decimal'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:byte'/></xs:sequence>", true},
      {"unrelated type", "<xs:sequence><xs:element name='a' type='xs:int'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:string'/></xs:sequence>", false},
      {"base type of the base's", "<xs:sequence><xs:element name='a' type='xs:int'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:integer'/></xs:sequence>", false},
      {"anyType kept", "<xs:sequence><xs:element name='a'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:date'/></xs:sequence>", true},
      {"fixed kept", "<xs:sequence><xs:element name='a' type='xs:token' fixed='x  y'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:token' fixed='x y'/></xs:sequence>", true},
      {"fixed dropped", "<xs:sequence><xs:element name='a' fixed='1'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
      {"nillable added", "<xs:sequence><xs:element name='a'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' nillable='true'/></xs:sequence>", false},
      {"block kept", "<xs:sequence><xs:element name='a' block='#all'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' block='extension restriction substitution'/></xs:sequence>", true},
      {"block weakened", "<xs:sequence><xs:element name='a' block='#all'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' block='extension'/></xs:sequence>", false},
      {"element that may not occur left out",
       "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:choice><xs:element name='a' minOccurs='0' maxOccurs='0'/><xs:element name='b'/></xs:choice>", true},
  };
  run(cases, std::size(cases));
}

// Against a wildcard three things count: the namespaces admitted, how strictly content is
// processed, and how often it occurs. The strictness order is skip, lax, strict, and an omitted
// processContents means strict, so leaving it out is a valid tightening of lax. The reverse
// direction fails outright: a wildcard cannot stand in for a named element.
TEST(XsdParticleRestriction, WildcardsAndTheirNamespaces) {
  // With urn:t as target, ##other admits neither urn:t nor names without a namespace. The local
  // element `a` has no namespace, so it fails under ##other and passes under ##local. The list
  // 'urn:x urn:y' lies wholly inside ##other, and ##targetNamespace lies wholly outside it.
  const Case cases[] = {
      {"element in ##any", "<xs:sequence><xs:any/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:int'/></xs:sequence>", true},
      {"element occurs less often than the wildcard must",
       "<xs:sequence><xs:any minOccurs='2' maxOccurs='2'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
      {"unqualified element in ##other", "<xs:sequence><xs:any namespace='##other'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
      {"unqualified element in ##local", "<xs:sequence><xs:any namespace='##local'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", true},
      {"target namespace in a list", "<xs:sequence><xs:any namespace='urn:x ##targetNamespace'/></xs:sequence>",
       "<xs:sequence><xs:any namespace='##targetNamespace'/></xs:sequence>", true},
      {"##other within ##any", "<xs:sequence><xs:any/></xs:sequence>",
       "<xs:sequence><xs:any namespace='##other'/></xs:sequence>", true},
      {"##any within ##other", "<xs:sequence><xs:any namespace='##other'/></xs:sequence>",
       "<xs:sequence><xs:any/></xs:sequence>", false},
      {"list within ##other", "<xs:sequence><xs:any namespace='##other'/></xs:sequence>",
       "<xs:sequence><xs:any namespace='urn:x urn:y'/></xs:sequence>", true},
      {"target namespace within ##other", "<xs:sequence><xs:any namespace='##other'/></xs:sequence>",
       "<xs:sequence><xs:any namespace='##targetNamespace'/></xs:sequence>", false},
      {"weaker processing", "<xs:sequence><xs:any processContents='lax'/></xs:sequence>",
       "<xs:sequence><xs:any processContents='skip'/></xs:sequence>", false},
      {"stronger processing", "<xs:sequence><xs:any processContents='lax'/></xs:sequence>",
       "<xs:sequence><xs:any/></xs:sequence>", true},
      {"wildcard for an element", "<xs:sequence><xs:element name='a'/></xs:sequence>",
       "<xs:sequence><xs:any/></xs:sequence>", false},
      {"group within a wildcard's count", "<xs:sequence><xs:any minOccurs='3' maxOccurs='3'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/><xs:element name='b'/><xs:element name='c'/></xs:sequence>", true},
      {"group beyond a wildcard's count", "<xs:sequence><xs:any maxOccurs='2'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/><xs:element name='b'/><xs:element name='c'/></xs:sequence>", false},
      {"choice over a wildcard",
       "<xs:sequence><xs:element name='f'/><xs:any minOccurs='3' maxOccurs='8'/></xs:sequence>",
       "<xs:sequence><xs:element name='f'/><xs:choice minOccurs='3' maxOccurs='4'><xs:element name='a'/>"
       "<xs:element name='b'/></xs:choice></xs:sequence>",
       true},
  };
  // For a group under a wildcard the members' counts are combined. The sequence a, b, c yields
  // 1+1+1 = 3 elements, which meets 3..3 but exceeds 1..2. A choice takes one branch per round, so
  // the choice repeated 3..4 times yields 3..4 elements, inside 3..8.
  run(cases, std::size(cases));
}

// Sequences are matched in order, and a base member may be passed over only if it can be empty.
// For a, c against a, b?, c: `a` meets `a`, the optional `b` is skipped, `c` meets `c`. With a
// required `b` left over, or with the order reversed, no such walk succeeds. A choice may lose
// branches but gain none.
TEST(XsdParticleRestriction, GroupsMemberByMember) {
  // A sequence replacing a choice uses one round of the choice per member: a, b needs two rounds,
  // so it fits maxOccurs='2' and not the default of 1. Against xs:all the order is free, so c, a
  // passes because the missing `b` is optional. An xs:all of two elements demands both where the
  // choice admits one, yet with a single element it amounts to that element. Nested sequences
  // occurring exactly once add nothing and compare as the flat a, b.
  const Case cases[] = {
      {"optional member left out",
       "<xs:sequence><xs:element name='a'/><xs:element name='b' minOccurs='0'/><xs:element name='c'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/><xs:element name='c'/></xs:sequence>", true},
      {"required member left out", "<xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
      {"sequence out of order", "<xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence>",
       "<xs:sequence><xs:element name='b'/><xs:element name='a'/></xs:sequence>", false},
      {"choice keeps some branches",
       "<xs:choice><xs:element name='a'/><xs:element name='b'/><xs:element name='c'/></xs:choice>",
       "<xs:choice><xs:element name='a'/><xs:element name='c'/></xs:choice>", true},
      {"choice adds a branch", "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:choice><xs:element name='a'/><xs:element name='z'/></xs:choice>", false},
      {"sequence for a choice (MapAndSum)",
       "<xs:choice maxOccurs='2'><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence>", true},
      {"sequence longer than the choice repeats",
       "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence>", false},
      {"sequence for an all (RecurseUnordered)",
       "<xs:all><xs:element name='a'/><xs:element name='b' minOccurs='0'/><xs:element name='c'/></xs:all>",
       "<xs:sequence><xs:element name='c'/><xs:element name='a'/></xs:sequence>", true},
      {"sequence for an all missing a required member",
       "<xs:all><xs:element name='a'/><xs:element name='b'/></xs:all>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
      {"choice for a sequence", "<xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence>",
       "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>", false},
      {"all for a choice", "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:all><xs:element name='a'/><xs:element name='b'/></xs:all>", false},
      {"all of one element for a choice", "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:all><xs:element name='a'/></xs:all>", true},
      {"element for a choice", "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:sequence><xs:element name='b'/></xs:sequence>", true},
      {"repeated element for a repeated choice",
       "<xs:sequence><xs:element name='x' minOccurs='0'/><xs:choice minOccurs='0' maxOccurs='unbounded'>"
       "<xs:element name='a'/><xs:element name='b'/></xs:choice></xs:sequence>",
       "<xs:sequence><xs:element name='x' minOccurs='0'/><xs:element name='a' minOccurs='0' "
       "maxOccurs='unbounded'/></xs:sequence>",
       true},
      {"group repeated more often than the base's", "<xs:sequence maxOccurs='2'><xs:element name='a'/></xs:sequence>",
       "<xs:sequence maxOccurs='3'><xs:element name='a'/></xs:sequence>", false},
      {"pointless nesting", "<xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence>",
       "<xs:sequence><xs:sequence><xs:element name='a'/></xs:sequence><xs:sequence><xs:element name='b'/>"
       "</xs:sequence></xs:sequence>",
       true},
  };
  run(cases, std::size(cases));
}

// Covers content models that are empty or can be, and particles that reach their declaration
// through a name. The mixed rows are kept apart because `pair` gives no way to set an attribute on
// R.
TEST(XsdParticleRestriction, EmptyMixedAndNamedParts) {
  // Top-level components that the rows refer to with the prefix t. `m1` states no type and so
  // takes the type of `head`. The group `ab` requires `a` and leaves `b` optional, which is why
  // `a` alone restricts a reference to it and `b` alone does not.
  const std::string globals =
      "<xs:element name='g' type='xs:int'/><xs:element name='head'/>"
      "<xs:element name='m1' substitutionGroup='t:head'/>"
      "<xs:group name='ab'><xs:sequence><xs:element name='a'/><xs:element name='b' minOccurs='0'/></xs:sequence>"
      "</xs:group><xs:simpleType name='u'><xs:union memberTypes='xs:date xs:int'/></xs:simpleType>";
  // Empty content passes where the base also accepts emptiness. An empty choice that must occur
  // matches no content, so it is narrower than any base; with minOccurs='0' it matches empty
  // content, which a base requiring `a` or `b` refuses. For the union, xs:short descends from the
  // member xs:int and passes, while xs:string descends from neither member.
  const Case cases[] = {
      {"empty for emptiable", "<xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence>", "", true},
      {"empty sequence for emptiable", "<xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence>",
       "<xs:sequence/>", true},
      {"empty for required", "<xs:sequence><xs:element name='a'/></xs:sequence>", "<xs:sequence/>", false},
      {"content for empty", "", "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
      // A choice without particles that must occur admits nothing at all.
      {"choice admitting nothing", "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:choice/>", true},
      {"optional empty choice for required", "<xs:choice><xs:element name='a'/><xs:element name='b'/></xs:choice>",
       "<xs:choice minOccurs='0'/>", false},
      {"one-member choice for a sequence",
       "<xs:sequence minOccurs='0'><xs:element name='b' maxOccurs='unbounded'/></xs:sequence>",
       "<xs:choice minOccurs='0'><xs:element name='b' maxOccurs='unbounded'/></xs:choice>", true},
      {"group reference", "<xs:group ref='t:ab'/>", "<xs:sequence><xs:element name='a'/></xs:sequence>", true},
      {"group reference, wrong element", "<xs:group ref='t:ab'/>",
       "<xs:sequence><xs:element name='b'/></xs:sequence>", false},
      {"global element", "<xs:sequence><xs:element ref='t:g'/></xs:sequence>",
       "<xs:sequence><xs:element ref='t:g'/></xs:sequence>", true},
      {"member of a union's member type", "<xs:sequence><xs:element name='a' type='t:u'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:short'/></xs:sequence>", true},
      {"outside a union's member types", "<xs:sequence><xs:element name='a' type='t:u'/></xs:sequence>",
       "<xs:sequence><xs:element name='a' type='xs:string'/></xs:sequence>", false},
      {"substitution group head", "<xs:sequence><xs:element ref='t:head'/></xs:sequence>",
       "<xs:sequence><xs:element ref='t:m1'/></xs:sequence>", true},
  };
  // The globals are put into each row's schema, including rows that do not refer to them, so they
  // must compile by themselves.
  run(cases, std::size(cases), globals);
  // Both sides have the same particle, so the one difference left is that R is mixed. It would
  // admit character data that the element-only B forbids.
  const Case mixed[] = {
      {"mixed for element-only", "<xs:sequence><xs:element name='a'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
  };
  for (const Case &c : mixed) {
    std::string text = schema(std::string("<xs:complexType name='B'>") + c.base +
                                  "</xs:complexType><xs:complexType name='R' mixed='true'><xs:complexContent>"
                                  "<xs:restriction base='t:B'>" +
                                  c.derived + "</xs:restriction></xs:complexContent></xs:complexType>",
                              "targetNamespace='urn:t' xmlns:t='urn:t'");
    // This loop does not read `accepted` and expects a refusal from each row, so rows that should
    // compile do not belong in `mixed`.
    EXPECT_NE(compile(text).status, QUORVEL_OK) << c.what;
  }
}

TEST(XsdParticleRestriction, ExtendedBaseContentAndMessage) {
  // The base's content includes what its own base contributes.
  std::string text = schema(
      "<xs:complexType name='A'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
      "<xs:complexType name='B'><xs:complexContent><xs:extension base='t:A'><xs:sequence>"
      "<xs:element name='b' minOccurs='0'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>"
      "<xs:complexType name='R'><xs:complexContent><xs:restriction base='t:B'><xs:sequence>"
      "<xs:element name='b'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>",
      "targetNamespace='urn:t' xmlns:t='urn:t'");
  auto compiled = compile(text);
  // The message checks below make sense only for a refused schema, so the test stops here
  // otherwise.
  ASSERT_NE(compiled.status, QUORVEL_OK);
  EXPECT_NE(compiled.error().find("complex type 'R' (line 1)"), std::string::npos) << compiled.error();
  // The name of the sequence-against-sequence case tells which comparison refused the type.
  EXPECT_NE(compiled.error().find("rcase-Recurse"), std::string::npos) << compiled.error();
}

}  // namespace

namespace {

// Repeats the restriction check where the two sides come from different documents: a base type
// reached through xs:import, and a group replaced through xs:redefine.
TEST(XsdParticleRestriction, BasesAndGroupsOfOtherDocuments) {
  // All documents share this directory, because the main files name base.xsd and groups.xsd by
  // relative location. Both must be written before the first main file is compiled.
  xsdtest::ScratchDir dir;
  const std::string xs = "xmlns:xs='http://www.w3.org/2001/XMLSchema'";
  // Its local elements are unqualified, so `a` and `c` have no namespace although the document's
  // target is urn:b.
  dir.write("base.xsd", "<xs:schema " + xs +
                            " targetNamespace='urn:b' xmlns:b='urn:b'><xs:complexType name='B'><xs:sequence>"
                            "<xs:element name='a'/><xs:element name='c' minOccurs='0'/></xs:sequence>"
                            "</xs:complexType></xs:schema>");
  // This document has no target namespace, matching the schema that redefines it, so the group `g`
  // keeps the same name in both.
  dir.write("groups.xsd", "<xs:schema " + xs +
                              "><xs:group name='g'><xs:sequence><xs:element name='a'/>"
                              "<xs:element name='b' minOccurs='0'/></xs:sequence></xs:group></xs:schema>");
  // The importing schema has no target namespace, so form='qualified' still leaves its `a` without
  // a namespace, equal to the unqualified `a` of base.xsd. The first row therefore passes. The
  // second offers `c` alone and fails for dropping the required `a`.
  auto importing = [&](const std::string &particle) {
    return "<xs:schema " + xs +
           " xmlns:b='urn:b'><xs:import namespace='urn:b' schemaLocation='base.xsd'/>"
           "<xs:complexType name='R'><xs:complexContent><xs:restriction base='b:B'>" +
           particle + "</xs:restriction></xs:complexContent></xs:complexType></xs:schema>";
  };
  // A replacement group that does not refer to itself must restrict the group it replaces. The
  // original is `a` followed by an optional `b`, so `a` alone passes and `b` alone fails. An added
  // `z` would fail too, were it not for the self-reference in the last row.
  auto redefining = [&](const std::string &particle) {
    return "<xs:schema " + xs + "><xs:redefine schemaLocation='groups.xsd'><xs:group name='g'>" + particle +
           "</xs:group></xs:redefine></xs:schema>";
  };
  // Hides the namespace-level Case inside this test. The text is a std::string because the lambdas
  // build it at run time, and a plain pointer would outlive the temporary it came from.
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {importing("<xs:sequence><xs:element name='a' form='qualified'/></xs:sequence>"), true},
      {importing("<xs:sequence><xs:element name='c' form='qualified'/></xs:sequence>"), false},
      {redefining("<xs:sequence><xs:element name='a'/></xs:sequence>"), true},
      {redefining("<xs:sequence><xs:element name='b'/></xs:sequence>"), false},
      // A group that refers to itself extends what it redefines.
      {redefining("<xs:sequence><xs:group ref='g'/><xs:element name='z'/></xs:sequence>"), true},
  };
  // Numbers the main files main0.xsd to main4.xsd, so no row overwrites the file of an earlier
  // one.
  int n = 0;
  for (const Case &c : cases) {
    auto compiled = xsdtest::compile_file(dir.write("main" + std::to_string(n++) + ".xsd", c.text));
    EXPECT_EQ(compiled.status == QUORVEL_OK, c.accepted) << c.text << ": " << compiled.error();
  }
}

}  // namespace
