// Identity constraints during validation: keys and uniques within each
// element that carries them, keyrefs resolved against the keys' tuples.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::Lines;
using xsdtest::schema;
using xsdtest::validate;

// `constraints` go inside the declaration of g; r holds g elements and a
// refs element whose ref children point at items (through a keyref to the
// one-field constraint k, with `keyref`).
std::string identity_schema(const std::string &constraints, bool keyref = true) {
  return schema(
      std::string("<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='g' maxOccurs='unbounded'/>"
                  "<xs:element ref='refs' minOccurs='0'/></xs:sequence></xs:complexType>") +
      (keyref ? "<xs:keyref name='kr' refer='k'><xs:selector xpath='refs/ref'/><xs:field xpath='@to'/></xs:keyref>"
              : "") +
      "</xs:element>"
      "<xs:element name='g'><xs:complexType><xs:sequence><xs:element name='item' minOccurs='0' "
      "maxOccurs='unbounded'><xs:complexType><xs:attribute name='id'/><xs:attribute name='n'/></xs:complexType>"
      "</xs:element></xs:sequence></xs:complexType>" +
      constraints +
      "</xs:element>"
      "<xs:element name='refs'><xs:complexType><xs:sequence><xs:element name='ref' maxOccurs='unbounded'>"
      "<xs:complexType><xs:attribute name='to'/></xs:complexType></xs:element></xs:sequence></xs:complexType>"
      "</xs:element>");
}

const char *kKey = "<xs:key name='k'><xs:selector xpath='item'/><xs:field xpath='@id'/></xs:key>";
const char *kUnique = "<xs:unique name='k'><xs:selector xpath='item'/><xs:field xpath='@id'/></xs:unique>";
const char *kPair =
    "<xs:key name='k'><xs:selector xpath='item'/><xs:field xpath='@id'/><xs:field xpath='@n'/></xs:key>";

TEST(XsdIdentity, KeysUniquesAndReferences) {
  struct Case {
    const char *constraints;
    std::string document;
    Lines messages;
  } cases[] = {
      {kKey, "<r><g><item id='1'/><item id='2'/></g><refs><ref to='2'/></refs></r>", {}},
      {kKey, "<r><g><item id=''/></g></r>", {"element \'item\' @L:C: key \'k\': a selected node is missing a field value"}},
      {kKey, "<r><g><item/></g></r>", {"element \'item\' @L:C: key \'k\': a selected node is missing a field value"}},
      {kUnique, "<r><g><item id=''/><item/></g></r>", {}},
      {kKey, "<r><g><item id='1'/><item id='1'/><item id='1'/></g></r>",
       {"element \'item\' @L:C: key \'k\': duplicate key tuple", "element \'item\' @L:C: key \'k\': duplicate key tuple"}},
      {kUnique, "<r><g><item id='1'/><item id='1'/></g></r>", {"element \'item\' @L:C: unique \'k\': duplicate key tuple"}},
      // Each element carrying the constraint has a table of its own: equal
      // values under two parents do not collide.
      {kKey, "<r><g><item id='1'/></g><g><item id='1'/></g></r>", {}},
      {kKey, "<r><g><item id='1'/></g><g><item id='2'/><item id='1'/><item id='2'/></g></r>",
       {"element \'item\' @L:C: key \'k\': duplicate key tuple"}},
      // Tuples compare field by field.
      {kPair, "<r><g><item id='1' n='a'/><item id='1' n='b'/><item id='1a' n=''/></g></r>",
       {"element \'item\' @L:C: key \'k\': a selected node is missing a field value"}},
      {kPair, "<r><g><item id='1' n='ab'/><item id='1a' n='b'/><item id='1' n='ab'/></g></r>",
       {"element \'item\' @L:C: key \'k\': duplicate key tuple"}},
      {kKey, "<r><g><item id='1'/></g><refs><ref to='1'/><ref to='3'/><ref/><ref to='4'/></refs></r>",
       {"element 'ref' @L:C: keyref 'k': reference does not resolve to any key", "element 'ref' @L:C: keyref 'k': reference does not resolve to any key"}},
      // A key that selected nothing has no table: nothing to resolve against.
      {kKey, "<r><g/><refs><ref to='3'/></refs></r>", {}},
      {"", "<r><g><item id='1'/></g><refs><ref to='3'/></refs></r>", {}},
  };
  for (const Case &c : cases) {
    // The keyref needs a one-field k to refer to (c-props-correct).
    const bool keyref = c.constraints == kKey || c.constraints == kUnique;
    auto outcome = validate(identity_schema(c.constraints, keyref), c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.constraints << " " << c.document;
    EXPECT_EQ(outcome.result, c.messages.empty() ? 1 : 0) << c.document;
  }  // A keyref naming no key, or one of another number of fields, is no
  // schema at all.
  for (const char *constraints : {"", kPair}) {
    int status = 0;
    QuorvelXsd *xsd = quorvel_xsd_compile(identity_schema(constraints).c_str(), identity_schema(constraints).size(),
                                          &status);
    EXPECT_EQ(status, QUORVEL_ERROR_PARSE) << constraints;
    EXPECT_NE(std::string(quorvel_xsd_error(xsd)).find("c-props-correct"), std::string::npos);
    quorvel_xsd_free(xsd);
  }
}

TEST(XsdIdentity, FieldsOfNodesNoDeclarationGoverns) {
  // Constraints are owned by every element of their name in the document,
  // but nodes no declaration governs (below a wildcard that skips, or takes
  // laxly without a declaration, in a simple-typed element, below an
  // undeclared root) have no type and give no field values: no duplicate
  // is found among them, as in libxml2 and python3-xmlschema.
  const std::string s = schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='g' maxOccurs='unbounded'/>"
      "<xs:element name='s' type='xs:string' minOccurs='0'/>"
      "<xs:element name='w' minOccurs='0'><xs:complexType><xs:sequence><xs:any processContents='skip' "
      "minOccurs='0' maxOccurs='unbounded'/></xs:sequence></xs:complexType>"
      "<xs:unique name='kw'><xs:selector xpath='item'/><xs:field xpath='@id'/></xs:unique></xs:element>"
      "<xs:element name='l' minOccurs='0'><xs:complexType><xs:sequence><xs:any processContents='lax' "
      "minOccurs='0' maxOccurs='unbounded'/></xs:sequence></xs:complexType>"
      "<xs:unique name='kl'><xs:selector xpath='item'/><xs:field xpath='.'/></xs:unique></xs:element>"
      "<xs:any namespace='##other' processContents='skip' minOccurs='0' maxOccurs='unbounded'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='g'><xs:complexType><xs:sequence><xs:element name='item' minOccurs='0' "
      "maxOccurs='unbounded'><xs:complexType><xs:attribute name='id'/></xs:complexType></xs:element>"
      "</xs:sequence></xs:complexType>"
      "<xs:unique name='k'><xs:selector xpath='item'/><xs:field xpath='@id'/></xs:unique></xs:element>");
  const std::string duplicate = "element 'item' @L:C: unique 'k': duplicate key tuple";
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<r><g><item id='1'/></g><g><item id='1'/><item id='1'/></g></r>", {duplicate}},
      {"<r><g><item id='1'/></g><g><item id='1'/></g></r>", {}},
      {"<r xmlns:o='urn:o'><g><item id='1'/></g><o:wrap><g><item id='1'/><item id='1'/></g></o:wrap></r>", {}},
      {"<r><g/><w><item id='1'/><item id='1'/></w></r>", {}},
      {"<r><g/><l><item>1</item><item>1</item></l></r>", {}},
      {"<r><g><item id='2'/></g><s><g><item id='2'/><item id='2'/></g></s></r>",
       {"element 'g' @L:C: element 's': cvc-type.3.1.2: its type is simple: no element may stand in it"}},
      {"<top><g><item id='3'/><item id='3'/></g></top>",
       {"element 'top' @L:C: element 'top': not declared (strict)"}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(s, c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document;
  }
}

TEST(XsdIdentity, FieldsOfOneNodeAndPrefixedReferences) {
  // A field selecting more than one node is an error; a keyref names its
  // key by a QName in the target namespace.
  const std::string s = schema(
      "<xs:element name='r'><xs:complexType><xs:sequence>"
      "<xs:element name='k' maxOccurs='unbounded'><xs:complexType><xs:sequence>"
      "<xs:element name='c' type='xs:string' maxOccurs='unbounded'/></xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='ref' type='xs:string' minOccurs='0' maxOccurs='unbounded'/>"
      "</xs:sequence></xs:complexType>"
      "<xs:key name='key'><xs:selector xpath='t:k'/><xs:field xpath='t:c'/></xs:key>"
      "<xs:keyref name='kr' refer='t:key'><xs:selector xpath='t:ref'/><xs:field xpath='.'/></xs:keyref>"
      "</xs:element>",
      "targetNamespace='urn:t' xmlns:t='urn:t' elementFormDefault='qualified'");
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<r xmlns='urn:t'><k><c>A</c></k><k><c>B</c></k><ref>B</ref></r>", {}},
      {"<r xmlns='urn:t'><k><c>A</c><c>C</c></k><k><c>B</c></k><ref>B</ref></r>",
       {"element '{urn:t}k' @L:C: key 'key': a field selects more than one node"}},
      {"<r xmlns='urn:t'><k><c>A</c></k><ref>Z</ref></r>", {"element '{urn:t}ref' @L:C: keyref 'key': reference does not resolve to any key"}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(s, c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document;
  }
}

TEST(XsdIdentity, ManyTuples) {
  // Enough tuples to grow the tables several times; one duplicate at the end.
  std::string document = "<r><g>";
  for (int i = 0; i < 3000; ++i) document += "<item id='" + std::to_string(i) + "'/>";
  document += "<item id='1234'/></g><refs>";
  for (int i = 0; i < 3000; i += 7) document += "<ref to='" + std::to_string(i) + "'/>";
  document += "<ref to='x'/></refs></r>";
  auto outcome = validate(identity_schema(kKey), document);
  EXPECT_EQ(outcome.messages,
            (Lines{"element \'item\' @L:C: key \'k\': duplicate key tuple", "element 'ref' @L:C: keyref 'k': reference does not resolve to any key"}));
}

}  // namespace
