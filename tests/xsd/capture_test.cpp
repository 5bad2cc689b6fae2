// What capture records: complex types with extension and restriction,
// attribute rows, wildcards, simple content, occurrence bounds, identity
// constraints and the XSD 1.1 constructs.
#include <gtest/gtest.h>

#include <string>

#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/model.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::cat;
using xsdtest::compile;
using xsdtest::schema;

// The element names of a content model in document order, "(" and ")"
// around compositor members.
std::string particles(const XsdParticle *p) {
  // Siblings are joined by single spaces and children are handled by recursion, so the nesting of
  // the brackets mirrors the particle tree. A null list gives an empty string.
  std::string out;
  for (; p; p = p->next_sibling) {
    if (!out.empty()) out += ' ';
    // A particle without a name shows as "?", which keeps a null pointer from being appended to
    // the string.
    if (p->kind == kParticleElement || p->kind == kParticleGroupRef) out += p->name ? p->name : "?";
    if (p->kind == kParticleWildcard) out += "*";
    // A compositor has no text of its own: sequence and choice both show only as brackets, so
    // these strings can't tell one from the other. A compositor with no children adds no brackets
    // at all.
    if (p->first_child) out += cat({"(", particles(p->first_child), ")"});
  }
  return out;
}

// Lists the attribute uses in the order of their linked rows, with "!" after the required ones, as
// in "inherited! own". Order and duplicates stay visible, so a comparison with this string checks
// both.
std::string rows(const XsdComplexTypeAttrs *attrs) {
  std::string out;
  // A type for which the lookup found no attributes gives an empty string instead of a crash.
  for (const XsdAttributeUse *r = attrs ? attrs->rows : nullptr; r; r = r->next) {
    if (!out.empty()) out += ' ';
    out += r->name;
    if (r->required) out += '!';
  }
  return out;
}

TEST(XsdCapture, ExtensionsTakeTheBaseContentWhereverTheBaseIsDefined) {
  // The cycle runs through an included document: within one document it
  // is refused before capture (ct-props-correct.3).
  xsdtest::ScratchDir dir;
  // The other half of the cycle: cycle2 extends cycle1, which main.xsd defines as an extension of
  // cycle2. Neither type can ever have a finished base.
  dir.write("cycle2.xsd", schema("<xs:complexType name='cycle2'><xs:complexContent><xs:extension base='cycle1'>"
                                 "<xs:sequence><xs:element name='two'/></xs:sequence></xs:extension>"
                                 "</xs:complexContent></xs:complexType>"));
  // The order of the types matters here. "late" comes before its base and "early" after it, so
  // both the delayed and the immediate merge are exercised; "restricted" also comes before its
  // base.
  auto r = xsdtest::compile_file(dir.write("main.xsd", schema(
      "<xs:include schemaLocation='cycle2.xsd'/>"
      "<xs:complexType name='late'><xs:complexContent><xs:extension base='base'><xs:sequence>"
      "<xs:element name='c'/></xs:sequence><xs:attribute name='own'/></xs:extension></xs:complexContent>"
      "</xs:complexType>"
      "<xs:complexType name='base'><xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence>"
      "<xs:attribute name='inherited' use='required'/><xs:anyAttribute namespace='##other'/></xs:complexType>"
      "<xs:complexType name='early'><xs:complexContent><xs:extension base='base'><xs:sequence>"
      "<xs:element name='d'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>"
      "<xs:complexType name='restricted'><xs:complexContent><xs:restriction base='base2'><xs:sequence>"
      "<xs:element name='r'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>"
      "<xs:complexType name='base2'><xs:choice><xs:element name='x'/><xs:element name='r'/></xs:choice>"
      "</xs:complexType>"
      "<xs:complexType name='cycle1'><xs:complexContent><xs:extension base='cycle2'><xs:sequence>"
      "<xs:element name='one'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>")));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  QuorvelXsd *x = r.xsd.get();
  // The outer brackets are a compositor that wraps the two parts of an extension: the base's (a b)
  // first, then the type's own (c). Reading the base later must give the same shape as reading it
  // earlier.
  EXPECT_EQ(particles(xsd_find_complex(x, "late")->first_child), "((a b) (c))");
  EXPECT_EQ(particles(xsd_find_complex(x, "early")->first_child), "((a b) (d))");
  // A restriction states its whole content again, so the base's choice of x and r is not merged in
  // and only the type's own sequence remains.
  EXPECT_EQ(particles(xsd_find_complex(x, "restricted")->first_child), "(r)");
  // In a cycle neither side takes the other's content; each keeps just its own sequence, so the
  // walk through the bases ends.
  EXPECT_EQ(particles(xsd_find_complex(x, "cycle1")->first_child), "(one)");
  EXPECT_EQ(particles(xsd_find_complex(x, "cycle2")->first_child), "(two)");
  // The link to the base stays set because it was never resolved. That is how a type left in a
  // cycle can be told from one whose extension was merged.
  EXPECT_EQ(xsd_find_complex(x, "cycle1")->pending_extension_base != nullptr, true);
  // Inherited uses come before the type's own, and "required" is carried over with them.
  EXPECT_EQ(rows(xsd_find_type_attrs_ns(x, "late", nullptr)), "inherited! own");
  EXPECT_EQ(rows(xsd_find_type_attrs_ns(x, "early", nullptr)), "inherited!");
  // A wildcard is held apart by origin: the same ##other is own_wildcard on base, where it is
  // written, and inherited_wildcard on the types that extend it.
  EXPECT_STREQ(xsd_find_type_attrs_ns(x, "early", nullptr)->inherited_wildcard, "##other");
  EXPECT_STREQ(xsd_find_type_attrs_ns(x, "late", nullptr)->inherited_wildcard, "##other");
  EXPECT_STREQ(xsd_find_type_attrs_ns(x, "base", nullptr)->own_wildcard, "##other");
}

TEST(XsdCapture, AttributeRows) {
  // Covers each way a row can arise: a reference to a global attribute, an attribute group, and a
  // local declaration with an inline type. The reference to greq is made twice, once required and
  // once not.
  auto r = compile(schema("<xs:attribute name='g' type='xs:int'/>"
                          "<xs:attribute name='greq' type='xs:int'/>"
                          "<xs:attributeGroup name='ag'><xs:attribute name='x'/><xs:attribute name='y' "
                          "use='required'/></xs:attributeGroup>"
                          "<xs:complexType name='t'><xs:attribute ref='g' use='required'/>"
                          "<xs:attribute ref='greq' use='required'/><xs:attribute ref='greq'/>"
                          "<xs:attributeGroup ref='ag'/><xs:attribute name='inline'><xs:simpleType>"
                          "<xs:restriction base='xs:int'/></xs:simpleType></xs:attribute>"
                          "<xs:anyAttribute/></xs:complexType>"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  QuorvelXsd *x = r.xsd.get();
  XsdComplexTypeAttrs *attrs = xsd_find_type_attrs_ns(x, "t", nullptr);
  // Rows follow the order of the schema, and the members of the group stand where the group is
  // referenced. The two references to greq give two rows, each with its own "required" flag, so a
  // lookup by name can meet the same attribute twice.
  EXPECT_EQ(rows(attrs), "g! greq! greq x y! inline");
  // An anyAttribute without namespace admits any namespace.
  EXPECT_STREQ(attrs->own_wildcard, "##any");
  // New rows are appended, so the attribute declared last, "inline", is at the tail.
  XsdAttributeUse *last = attrs->rows;
  while (last->next) last = last->next;
  // The anonymous type is given a name made from "attribute:" and the attribute's name, and is
  // registered under it. The row can then refer to it by name like any other type, as the lookup
  // below confirms.
  EXPECT_STREQ(last->type_name, "attribute:inline");
  EXPECT_NE(xsd_find_simple(x, "attribute:inline"), nullptr);
}

TEST(XsdCapture, SimpleContentAndFacets) {
  // tiny restricts smallc, which extends small, so its limits come from two levels: minInclusive 5
  // from its own step and maxInclusive 9 from small, reached through a complex type.
  auto r = compile(schema(
      "<xs:complexType name='price'><xs:simpleContent><xs:extension base='xs:decimal'>"
      "<xs:attribute name='cur'/></xs:extension></xs:simpleContent></xs:complexType>"
      "<xs:simpleType name='small'><xs:restriction base='xs:int'><xs:maxInclusive value='9'/></xs:restriction>"
      "</xs:simpleType>"
      "<xs:complexType name='smallc'><xs:simpleContent><xs:extension base='small'/></xs:simpleContent>"
      "</xs:complexType>"
      "<xs:complexType name='tiny'><xs:simpleContent><xs:restriction base='smallc'><xs:minInclusive value='5'/>"
      "</xs:restriction></xs:simpleContent></xs:complexType>"
      "<xs:simpleType name='pats'><xs:restriction base='xs:string'><xs:pattern value='a'/>"
      "<xs:pattern value='b'/><xs:whiteSpace value='collapse'/>"
      "</xs:restriction></xs:simpleType>"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  QuorvelXsd *x = r.xsd.get();
  // An extension adds no facets, so the type can point straight at its base.
  EXPECT_STREQ(xsd_find_complex(x, "price")->simple_content_type, "xs:decimal");
  EXPECT_EQ(rows(xsd_find_type_attrs_ns(x, "price", nullptr)), "cur");
  // A restriction adds facets, so a simple type is made to hold them, named "complex:" plus the
  // name of the complex type.
  EXPECT_STREQ(xsd_find_complex(x, "tiny")->simple_content_type, "complex:tiny");
  // 7 lies within 5 to 9. Below, 4 breaks tiny's own minInclusive and 10 breaks the maxInclusive
  // it inherits from small.
  EXPECT_EQ(quorvel_xsd_simple_valid(x, "complex:tiny", "7"), 1);
  EXPECT_EQ(quorvel_xsd_simple_valid(x, "complex:tiny", "4"), 0);
  EXPECT_EQ(quorvel_xsd_simple_valid(x, "complex:tiny", "10"), 0);
  XsdSimpleType *pats = xsd_find_simple(x, "pats");
  // Patterns in one restriction step are alternatives, so they are joined with "|". The brackets
  // keep each pattern whole if it contains a "|" itself.
  EXPECT_STREQ(pats->pattern, "(a)|(b)");
  EXPECT_STREQ(pats->white_space, "collapse");
  // -1 marks a length facet that is not set; 0 can't serve for that, since it is a legal length.
  EXPECT_EQ(pats->length, -1);
  EXPECT_EQ(pats->max_length, -1);
}

TEST(XsdCapture, OccurrenceBounds) {
  auto r = compile(schema("<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='0' "
                          "maxOccurs='unbounded'/><xs:element name='b' maxOccurs='7'/></xs:sequence></xs:complexType>"
                          "<xs:complexType name='w'><xs:sequence><xs:any minOccurs='0'/></xs:sequence>"
                          "</xs:complexType>"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // The first first_child is the sequence and the second is its first member.
  const XsdParticle *a = xsd_find_complex(r.xsd.get(), "t")->first_child->first_child;
  EXPECT_EQ(a->min_occurs, 0);
  // "unbounded" is stored as -1, so code comparing a count with max_occurs must test for it first.
  EXPECT_EQ(a->max_occurs, -1);
  // An omitted minOccurs or maxOccurs is stored as its default of 1, here and on the wildcard
  // below.
  EXPECT_EQ(a->next_sibling->min_occurs, 1);
  EXPECT_EQ(a->next_sibling->max_occurs, 7);
  const XsdParticle *any = xsd_find_complex(r.xsd.get(), "w")->first_child->first_child;
  EXPECT_EQ(any->kind, kParticleWildcard);
  EXPECT_EQ(any->min_occurs, 0);
  EXPECT_EQ(any->max_occurs, 1);
}

TEST(XsdCapture, IdentityConstraintsKeepEightFields) {
  std::string fields;
  // Ten fields, @f0 to @f9, are two more than a constraint keeps.
  for (int i = 0; i < 10; ++i) fields += cat({"<xs:field xpath='@f", std::to_string(i), "'/>"});
  auto r = compile(schema("<xs:element name='root' type='xs:string'><xs:key name='k'><xs:selector xpath='a'/>" +
                          fields + "</xs:key><xs:keyref name='r' refer='k'><xs:selector xpath='b'/>" + fields +
                          "</xs:keyref></xs:element>"));
  // Fields beyond the limit do not fail the compile.
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // Constraints are grouped in one set per declaring element, and those of the element are linked
  // in schema order: first the key, then the keyref.
  XsdIdentityConstraintSet *set = r.xsd->identity_sets;
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->element_name, "root");
  XsdIdentityConstraint *key = set->constraints;
  // The kind is 0 for xs:key and, below, 2 for xs:keyref.
  EXPECT_EQ(key->kind, 0);
  // The first eight fields are kept, so the last index is 7 and holds @f7; @f8 and @f9 are
  // dropped.
  EXPECT_EQ(key->field_count, 8u);
  EXPECT_STREQ(key->fields[7], "@f7");
  EXPECT_STREQ(key->selector, "a");
  EXPECT_EQ(key->next->kind, 2);
  EXPECT_STREQ(key->next->refer, "k");
}

TEST(XsdCapture, Version11ConstructsAreCapturedOnlyIn11Schemas) {
  // Besides three usable assertions the type has one with an empty test, and the element has one
  // alternative with a test and one without.
  const std::string body =
      "<xs:complexType name='t'><xs:sequence/><xs:assert test='1'/><xs:assert test='2'/><xs:assert test='3'/>"
      "<xs:assert test=''/></xs:complexType>"
      "<xs:element name='e' type='t'><xs:alternative test='@a' type='t'/><xs:alternative type='t'/></xs:element>"
      "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:assertion test='$value gt 0'/></xs:restriction>"
      "</xs:simpleType>";
  auto v11 = compile(schema(body, "version='1.1'"));
  ASSERT_EQ(v11.status, QUORVEL_OK) << v11.error();
  std::string tests;
  // The assertions are linked in schema order, so joining their tests checks order and content
  // together.
  for (XsdAssertion *a = xsd_find_complex(v11.xsd.get(), "t")->assertions; a; a = a->next) {
    tests += a->test;
    // An entry for the empty test would add nothing to the joined string, so this check on each
    // entry is the one that could reveal it.
    EXPECT_NE(a->compiled_test, nullptr) << a->test;
  }
  EXPECT_EQ(tests, "123");
  XsdTypeAlternative *alt = xsd_find_element(v11.xsd.get(), "e")->alternatives;
  ASSERT_NE(alt, nullptr);
  EXPECT_STREQ(alt->test, "@a");
  EXPECT_NE(alt->compiled_test, nullptr);
  // The alternative without a test is not in the list: a single entry remains, although the schema
  // has two.
  EXPECT_EQ(alt->next, nullptr);

  // A test that does not compile is kept without its compiled form.
  auto broken = compile(schema("<xs:complexType name='t'><xs:sequence/><xs:assert test='1 +'/></xs:complexType>",
                               "version='1.1'"));
  // The broken expression does not refuse the schema, so code that evaluates assertions must allow
  // for a null compiled form.
  ASSERT_EQ(broken.status, QUORVEL_OK) << broken.error();
  XsdAssertion *kept = xsd_find_complex(broken.xsd.get(), "t")->assertions;
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->test, "1 +");
  EXPECT_EQ(kept->compiled_test, nullptr);

  // XML Schema 1.0 has none of them: read as 1.0 at the caller's request,
  // the schema is refused; without a request it is read as 1.1.
  auto v10 = compile(schema(body), 10);
  EXPECT_EQ(v10.status, QUORVEL_ERROR_PARSE) << v10.error();
  auto unasked = compile(schema(body));
  ASSERT_EQ(unasked.status, QUORVEL_OK) << unasked.error();
  EXPECT_NE(xsd_find_element(unasked.xsd.get(), "e")->alternatives, nullptr);
}

}  // namespace
