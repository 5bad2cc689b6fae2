// Identity constraints as schema components: a name, a selector and
// fields; keyref `refer` naming a key or unique constraint with as many
// fields; `ref` (XML Schema 1.1) naming a constraint of its own kind;
// prefixes of the paths bound where they stand.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// An element `r` whose children `a` carry attributes k and j, with the
// constraints given.
std::string with_constraints(const std::string &constraints, const std::string &attributes = "",
                             const std::string &before = "") {
  return schema(
      before +
          "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' maxOccurs='unbounded'>"
      "<xs:complexType><xs:attribute name='k'/><xs:attribute name='j'/></xs:complexType></xs:element>"
      "</xs:sequence></xs:complexType>" +
          constraints + "</xs:element>",
      attributes);
}

std::string constraint(const std::string &kind, const std::string &attributes, int fields,
                       const std::string &selector = "a") {
  std::string text = "<xs:" + kind + " " + attributes + ">";
  if (fields > 0) text += "<xs:selector xpath='" + selector + "'/>";
  for (int i = 0; i < fields; ++i) text += i % 2 ? "<xs:field xpath='@j'/>" : "<xs:field xpath='@k'/>";
  return text + "</xs:" + kind + ">";
}

TEST(XsdIdentityReferences, ComponentRules) {
  struct Case {
    std::string constraints;
    std::string attributes;
    const char *error;  // a part of the message; NULL when accepted
  };
  const Case cases[] = {
      {constraint("key", "name='k'", 1) + constraint("keyref", "name='r' refer='k'", 1), "", nullptr},
      {constraint("unique", "name='u'", 2) + constraint("keyref", "name='r' refer='u'", 2), "", nullptr},
      // The keyref may stand before the key it names.
      {constraint("keyref", "name='r' refer='k'", 1) + constraint("key", "name='k'", 1), "", nullptr},
      {constraint("keyref", "name='r' refer='none'", 1), "", "c-props-correct.1"},
      {constraint("keyref", "name='r' refer='k'", 1) + constraint("keyref", "name='k' refer='r'", 1), "",
       "c-props-correct.1"},
      {constraint("key", "name='k'", 1) + constraint("keyref", "name='r' refer='k'", 2), "", "c-props-correct.2"},
      {constraint("key", "name='k'", 2) + constraint("keyref", "name='r' refer='k'", 1), "", "c-props-correct.2"},
      {constraint("key", "", 1), "", "needs a name"},
      {constraint("unique", "name='u'", 0), "", "needs a selector and fields"},
      {constraint("keyref", "name='r'", 1), "", "needs 'refer'"},
      // Names resolve in the target namespace, through prefixes.
      {constraint("key", "name='k'", 1) + constraint("keyref", "name='r' refer='t:k'", 1),
       "targetNamespace='urn:t' xmlns:t='urn:t'", nullptr},
      {constraint("key", "name='k'", 1) + constraint("keyref", "name='r' refer='k'", 1),
       "targetNamespace='urn:t' xmlns='urn:t'", nullptr},
      {constraint("key", "name='k'", 1) + constraint("keyref", "name='r' refer='u:k'", 1), "", "src-resolve"},
      {constraint("key", "name='k'", 1) + constraint("keyref", "name='r' refer='o:k'", 1), "xmlns:o='urn:o'",
       "src-resolve"},
      // Prefixes of the paths are bound where they stand.
      {constraint("key", "name='k'", 1, "o:a"), "", "src-resolve"},
      {constraint("key", "name='k' xmlns:o='urn:o'", 1, "o:a | xml:a"), "", nullptr},
  };
  // A name in an imported namespace is left to the document that has it.
  const std::string imported = "<xs:import namespace='urn:o'/>";
  xsdtest::expect_compile(
      with_constraints(constraint("keyref", "name='r' refer='o:k'", 1), "xmlns:o='urn:o'", imported), nullptr);
  for (const Case &c : cases) {
    xsdtest::expect_compile(with_constraints(c.constraints, c.attributes), c.error);
  }
}

// `ref` is XML Schema 1.1's: it names a constraint of its own kind, and a
// caller asking for 1.0 is refused.
TEST(XsdIdentityReferences, RefNamesAConstraintOfItsKind) {
  const char *const kinds[] = {"key", "unique", "keyref"};
  for (int target = 0; target < 3; ++target) {
    for (int referring = 0; referring < 3; ++referring) {
      std::string declared = constraint(kinds[target], target == 2 ? "name='c' refer='base'" : "name='c'", 1);
      const std::string text = schema(
          "<xs:element name='top'><xs:complexType><xs:sequence><xs:element ref='r'/><xs:element ref='s'/>"
          "</xs:sequence></xs:complexType>" +
          constraint("key", "name='base'", 1, "r/a") + "</xs:element>" +
          "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' maxOccurs='unbounded'>"
          "<xs:complexType><xs:attribute name='k'/></xs:complexType></xs:element></xs:sequence>"
          "</xs:complexType>" +
          declared + "</xs:element><xs:element name='s'><xs:complexType/><xs:" + kinds[referring] +
          " ref='c'/></xs:element>");
      auto r11 = compile(text, 11);
      EXPECT_EQ(r11.status == QUORVEL_OK, target == referring) << text << "\n" << r11.error();
      auto r10 = compile(text, 10);
      EXPECT_EQ(r10.status, QUORVEL_ERROR_PARSE) << text;
    }
  }
}

// Two constraints of one document never share a name, whatever their kinds
// and the elements they stand on.
TEST(XsdIdentityReferences, NamesAreUniqueInTheDocument) {
  const std::string unique = "<xs:unique name='u'><xs:selector xpath='a'/><xs:field xpath='@b'/></xs:unique>";
  const std::string key = "<xs:key name='u'><xs:selector xpath='a'/><xs:field xpath='@b'/></xs:key>";
  const std::string other = "<xs:key name='k'><xs:selector xpath='a'/><xs:field xpath='@b'/></xs:key>";
  auto twice = compile(schema("<xs:element name='r'>" + unique + "</xs:element><xs:element name='s'>" + key +
                              "</xs:element>"));
  EXPECT_EQ(twice.status, QUORVEL_ERROR_PARSE);
  EXPECT_NE(twice.error().find("second identity constraint named 'u'"), std::string::npos) << twice.error();
  EXPECT_EQ(compile(schema("<xs:element name='r'>" + unique + other + "</xs:element>")).status, QUORVEL_OK);
}

// The documents of a schema share the names of their identity
// constraints: a name in an included document is taken; a document
// included twice, or another namespace, takes none. A keyref names no
// constraint of the XML Schema or XML namespace.
TEST(XsdIdentityReferences, NamesAreUniqueAcrossTheDocuments) {
  xsdtest::ScratchDir dir;
  const std::string key = "<xs:key name='k'><xs:selector xpath='a'/><xs:field xpath='@b'/></xs:key>";
  const std::string tns = "targetNamespace='urn:t' xmlns:t='urn:t'";
  dir.write("part.xsd", schema("<xs:element name='p'>" + key + "</xs:element>", tns));
  dir.write("again.xsd", schema("<xs:include schemaLocation='part.xsd'/>", tns));
  dir.write("other.xsd", schema("<xs:element name='o'>" + key + "</xs:element>", "targetNamespace='urn:o'"));
  const struct {
    std::string body;
    bool accepted;
  } cases[] = {
      {"<xs:include schemaLocation='part.xsd'/><xs:element name='r'>" + key + "</xs:element>", false},
      {"<xs:include schemaLocation='part.xsd'/><xs:include schemaLocation='again.xsd'/>", true},
      {"<xs:import namespace='urn:o' schemaLocation='other.xsd'/><xs:element name='r'>" + key + "</xs:element>",
       true},
      {"<xs:element name='r'><xs:keyref name='x' refer='xs:k'><xs:selector xpath='a'/><xs:field xpath='@b'/>"
       "</xs:keyref></xs:element>",
       false},
  };
  for (const auto &c : cases) {
    auto r = xsdtest::compile_file(dir.write("main.xsd", schema(c.body, tns)));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.body << "\n" << r.error();
  }
}

}  // namespace
