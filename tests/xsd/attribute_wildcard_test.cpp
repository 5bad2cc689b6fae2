// Attribute wildcards of complex types: the type's own anyAttribute
// intersected with those of the attribute groups it refers to (at any
// place in the document), and attribute uses carried over by simple
// content derivations.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::Lines;
using xsdtest::schema;
using xsdtest::validate;

// Element `e` of an anonymous type whose attribute declarations are `attributes`;
// the groups `ga` (urn:a, skip), `gab` (urn:a urn:b), `gother` (##other),
// `glocal` (##local) and `gnested` (gab and urn:b urn:c) come after it.
std::string with_groups(const std::string &attributes) {
  return schema("<xs:element name='e'><xs:complexType>" + attributes +
                    "</xs:complexType></xs:element>"
                    "<xs:attributeGroup name='ga'><xs:anyAttribute namespace='urn:a' processContents='skip'/>"
                    "</xs:attributeGroup>"
                    "<xs:attributeGroup name='gab'><xs:anyAttribute namespace='urn:a urn:b' "
                    "processContents='skip'/></xs:attributeGroup>"
                    "<xs:attributeGroup name='gother'><xs:anyAttribute namespace='##other' "
                    "processContents='skip'/></xs:attributeGroup>"
                    "<xs:attributeGroup name='glocal'><xs:attribute name='named'/>"
                    "<xs:anyAttribute namespace='##local' processContents='skip'/></xs:attributeGroup>"
                    "<xs:attributeGroup name='gnested'><xs:attributeGroup ref='t:gab'/>"
                    "<xs:anyAttribute namespace='urn:b urn:c' processContents='skip'/></xs:attributeGroup>",
                "targetNamespace='urn:t' xmlns:t='urn:t'");
}

TEST(XsdAttributeWildcard, IntersectionWithAttributeGroups) {
  const char *doc_head = "<t:e xmlns:t='urn:t' xmlns:a='urn:a' xmlns:b='urn:b' xmlns:c='urn:c' ";
  struct Case {
    const char *attributes;
    const char *instance_attributes;
    bool valid;
  } cases[] = {
      {"<xs:attributeGroup ref='t:ga'/>", "a:x='1'", true},
      {"<xs:attributeGroup ref='t:ga'/>", "b:x='1'", false},
      // Two groups: only what both admit.
      {"<xs:attributeGroup ref='t:ga'/><xs:attributeGroup ref='t:gab'/>", "a:x='1'", true},
      {"<xs:attributeGroup ref='t:ga'/><xs:attributeGroup ref='t:gab'/>", "b:x='1'", false},
      // The type's own wildcard and a group's.
      {"<xs:attributeGroup ref='t:gab'/><xs:anyAttribute namespace='urn:b urn:c' processContents='skip'/>",
       "b:x='1'", true},
      {"<xs:attributeGroup ref='t:gab'/><xs:anyAttribute namespace='urn:b urn:c' processContents='skip'/>",
       "a:x='1'", false},
      // Disjoint: nothing is admitted.
      {"<xs:attributeGroup ref='t:ga'/><xs:anyAttribute namespace='urn:c' processContents='skip'/>", "a:x='1'",
       false},
      {"<xs:attributeGroup ref='t:ga'/><xs:anyAttribute namespace='urn:c' processContents='skip'/>", "c:x='1'",
       false},
      // ##other against a list keeps the list's other namespaces.
      {"<xs:attributeGroup ref='t:gother'/><xs:anyAttribute namespace='urn:a ##targetNamespace ##local' "
       "processContents='skip'/>",
       "a:x='1'", true},
      {"<xs:attributeGroup ref='t:gother'/><xs:anyAttribute namespace='urn:a ##targetNamespace ##local' "
       "processContents='skip'/>",
       "t:x='1'", false},
      {"<xs:attributeGroup ref='t:gother'/><xs:anyAttribute namespace='urn:a ##targetNamespace ##local' "
       "processContents='skip'/>",
       "x='1'", false},
      // A group's wildcard includes those of the groups it refers to.
      {"<xs:attributeGroup ref='t:gnested'/>", "b:x='1'", true},
      {"<xs:attributeGroup ref='t:gnested'/>", "c:x='1'", false},
      // Attribute uses of a group declared later in the document.
      {"<xs:attributeGroup ref='t:glocal'/>", "named='1' other='2'", true},
      {"<xs:attributeGroup ref='t:glocal'/>", "a:x='1'", false},
  };
  for (const auto &c : cases) {
    std::string document = std::string(doc_head) + c.instance_attributes + "/>";
    auto outcome = validate(with_groups(c.attributes), document);
    EXPECT_EQ(outcome.result, c.valid ? 1 : 0) << c.attributes << " " << c.instance_attributes;
  }
}

TEST(XsdAttributeWildcard, OtherWithoutTargetNamespace) {
  const std::string s = schema(
      "<xs:element name='e'><xs:complexType><xs:anyAttribute namespace='##other' processContents='skip'/>"
      "</xs:complexType></xs:element>");
  EXPECT_EQ(validate(s, "<e xmlns:q='urn:q' q:x='1'/>").result, 1);
  EXPECT_EQ(validate(s, "<e x='1'/>").messages, (Lines{"element 'e' @L:C: attribute 'x': not declared (strict)"}));
}

TEST(XsdAttributeWildcard, SimpleContentCarriesAttributesOver) {
  // The restriction keeps `a` and `b` of its base (declared after use);
  // the extension adds `c` to them.
  const std::string s = schema(
      "<xs:complexType name='base'><xs:simpleContent><xs:extension base='xs:string'>"
      "<xs:attribute ref='a'/><xs:attribute ref='b'/></xs:extension></xs:simpleContent></xs:complexType>"
      "<xs:complexType name='restricted'><xs:simpleContent><xs:restriction base='base'>"
      "<xs:attribute ref='a'/></xs:restriction></xs:simpleContent></xs:complexType>"
      "<xs:complexType name='extended'><xs:simpleContent><xs:extension base='base'>"
      "<xs:attribute name='c' type='xs:int'/></xs:extension></xs:simpleContent></xs:complexType>"
      "<xs:element name='r' type='restricted'/><xs:element name='x' type='extended'/>"
      "<xs:attribute name='a' type='xs:int'/><xs:attribute name='b' type='xs:string'/>");
  EXPECT_EQ(validate(s, "<r a='1' b='q'>text</r>").result, 1);
  EXPECT_EQ(validate(s, "<r a='one'>text</r>").result, 0);
  EXPECT_EQ(validate(s, "<x a='1' b='q' c='2'>text</x>").result, 1);
  EXPECT_EQ(validate(s, "<x c='two'>text</x>").result, 0);
  EXPECT_EQ(validate(s, "<x d='2'>text</x>").result, 0);
}

}  // namespace

namespace {

TEST(XsdAttributeWildcard, RestrictionsKeepOnlyTheirOwnWildcard) {
  const std::string s = schema(
      "<xs:complexType name='base'><xs:anyAttribute namespace='urn:a urn:b' processContents='skip'/>"
      "</xs:complexType>"
      "<xs:element name='narrow'><xs:complexType><xs:complexContent><xs:restriction base='base'>"
      "<xs:anyAttribute namespace='urn:a' processContents='skip'/></xs:restriction></xs:complexContent>"
      "</xs:complexType></xs:element>"
      "<xs:element name='none'><xs:complexType><xs:complexContent><xs:restriction base='base'/>"
      "</xs:complexContent></xs:complexType></xs:element>"
      "<xs:element name='wider'><xs:complexType><xs:complexContent><xs:extension base='base'>"
      "<xs:anyAttribute namespace='urn:c' processContents='skip'/></xs:extension></xs:complexContent>"
      "</xs:complexType></xs:element>");
  const char *ns = " xmlns:a='urn:a' xmlns:b='urn:b' xmlns:c='urn:c' ";
  struct Case {
    const char *element;
    const char *attribute;
    int valid;
  } cases[] = {
      {"narrow", "a:x='1'", 1}, {"narrow", "b:x='1'", 0}, {"none", "a:x='1'", 0},
      {"wider", "a:x='1'", 1},  {"wider", "c:x='1'", 1},  {"wider", "x='1'", 0},
  };
  for (const Case &c : cases) {
    std::string document = std::string("<") + c.element + ns + c.attribute + "/>";
    EXPECT_EQ(validate(s, document).result, c.valid) << document;
  }
}

}  // namespace

namespace {

// Attributes a wildcard takes are assessed by their global declarations as
// its processContents says: strict and lax check the value (and a fixed
// one), skip does not; the processContents is the wildcard's in force:
// written on the type, taken from an attribute group, or inherited by an
// extension (xs:anyType's own is lax).
TEST(XsdAttributeWildcard, TakenAttributesAssessedByProcessContents) {
  const std::string declarations =
      "<xs:attribute name='n' type='xs:int'/><xs:attribute name='f' type='xs:string' fixed='v'/>"
      "<xs:attributeGroup name='g'><xs:anyAttribute namespace='##targetNamespace' processContents='lax'/>"
      "</xs:attributeGroup>"
      "<xs:complexType name='base'><xs:anyAttribute namespace='##any'/></xs:complexType>"
      "<xs:complexType name='skipping'><xs:anyAttribute processContents='skip'/></xs:complexType>";
  struct Case {
    const char *type;  // the type of element e
    bool checked;      // whether taken values are assessed
  };
  const Case cases[] = {
      {"<xs:complexType><xs:anyAttribute namespace='##any' processContents='strict'/></xs:complexType>", true},
      {"<xs:complexType><xs:anyAttribute processContents='lax'/></xs:complexType>", true},
      {"<xs:complexType><xs:anyAttribute processContents='skip'/></xs:complexType>", false},
      {"<xs:complexType><xs:attributeGroup ref='t:g'/></xs:complexType>", true},
      {"<xs:complexType><xs:complexContent><xs:extension base='t:base'/></xs:complexContent></xs:complexType>",
       true},
      {"<xs:complexType><xs:complexContent><xs:extension base='t:skipping'/></xs:complexContent>"
       "</xs:complexType>",
       false},
      {"<xs:complexType><xs:complexContent><xs:extension base='xs:anyType'/></xs:complexContent>"
       "</xs:complexType>",
       true},
  };
  for (const Case &c : cases) {
    const std::string text = schema(declarations + "<xs:element name='e'>" + c.type + "</xs:element>",
                                    "targetNamespace='urn:t' xmlns:t='urn:t'");
    const std::string head = "<t:e xmlns:t='urn:t' ";
    for (const char *attributes : {"t:n='12' t:f='v'", "t:n=' 7 '"})
      EXPECT_EQ(validate(text, head + attributes + "/>").messages, Lines{}) << c.type << " " << attributes;
    for (const char *attributes : {"t:n='twelve'", "t:f='w'"}) {
      auto outcome = validate(text, head + attributes + "/>");
      EXPECT_EQ(outcome.result, c.checked ? 0 : 1) << c.type << " " << attributes;
    }
  }
}

// The attributes of the XML namespace taken by a strict or lax wildcard
// are assessed as the W3C's schema document for that namespace declares
// them, and so are those of schema documents themselves.
TEST(XsdAttributeWildcard, XmlNamespaceAttributesAsDeclaredForThatNamespace) {
  const std::string text = schema(
      "<xs:element name='e'><xs:complexType><xs:anyAttribute namespace='##other' processContents='lax'/>"
      "</xs:complexType></xs:element>"
      "<xs:element name='s'><xs:complexType><xs:anyAttribute namespace='##other' processContents='skip'/>"
      "</xs:complexType></xs:element>");
  const struct {
    const char *attributes;
    bool valid;
  } cases[] = {
      {"xml:lang='en-GB'", true},      {"xml:lang=''", true},          {"xml:lang=' de '", true},
      {"xml:lang=' '", false},         {"xml:lang='english!'", false}, {"xml:space='preserve'", true},
      {"xml:space='keep'", false},     {"xml:base='a/b.xml'", true},   {"xml:id='n1'", true},
      {"xml:id='1n'", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(validate(text, std::string("<e ") + c.attributes + "/>").result, c.valid ? 1 : 0) << c.attributes;
    EXPECT_EQ(validate(text, std::string("<s ") + c.attributes + "/>").result, 1) << c.attributes;
    const std::string document = std::string("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>") +
                                 "<xs:annotation><xs:documentation " + c.attributes +
                                 ">text</xs:documentation></xs:annotation></xs:schema>";
    EXPECT_EQ(compile(document).status == QUORVEL_OK, c.valid) << c.attributes;
  }
}

// A reference to an attribute of the XML namespace, imported without a
// schema document, declares it as that namespace's schema document does.
TEST(XsdAttributeWildcard, ReferencesToXmlNamespaceAttributes) {
  const std::string text = schema(
      "<xs:import namespace='http://www.w3.org/XML/1998/namespace'/>"
      "<xs:element name='e'><xs:complexType><xs:attribute ref='xml:base' use='required'/>"
      "<xs:attribute ref='xml:space'/></xs:complexType></xs:element>");
  const struct {
    const char *attributes;
    int valid;
  } cases[] = {
      {"xml:base='a/b.xml'", 1},
      {"xml:base='a' xml:space='default'", 1},
      {"xml:base='a' xml:space='none'", 0},
      {"xml:space='preserve'", 0},  // xml:base is required
      {"xml:base='a' xml:lang='en'", 0},  // not declared
  };
  for (const auto &c : cases)
    EXPECT_EQ(validate(text, std::string("<e ") + c.attributes + "/>").result, c.valid) << c.attributes;
}

}  // namespace

namespace {

// The anyAttribute of a simple content derivation is its type's wildcard:
// it takes attributes in instances, and a restriction may declare
// attributes it admits.
TEST(XsdAttributeWildcard, SimpleContentDerivationsHaveTheirWildcard) {
  const std::string s = schema(
      "<xs:complexType name='open'><xs:simpleContent><xs:extension base='xs:string'>"
      "<xs:anyAttribute namespace='##any' processContents='skip'/></xs:extension></xs:simpleContent>"
      "</xs:complexType>"
      "<xs:complexType name='narrowed'><xs:simpleContent><xs:restriction base='open'>"
      "<xs:attribute name='kept' type='xs:int'/></xs:restriction></xs:simpleContent></xs:complexType>"
      "<xs:element name='o' type='open'/><xs:element name='n' type='narrowed'/>");
  EXPECT_EQ(validate(s, "<o a='1' xmlns:p='urn:p' p:b='2'>t</o>").messages, Lines{});
  EXPECT_EQ(validate(s, "<n kept='3'>t</n>").messages, Lines{});
  // A restriction without an anyAttribute of its own has no wildcard.
  EXPECT_EQ(validate(s, "<n other='3'>t</n>").result, 0);
}

}  // namespace
