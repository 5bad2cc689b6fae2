// Attribute references into a namespace whose schema document could not be
// read name missing declarations, which do not make the schema invalid.
// References into namespaces that were read, or never imported, and
// element references must resolve.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

TEST(XsdMissingComponents, UnreadImportsLeaveReferencesMissing) {
  struct Case {
    const char *imports;
    const char *reference;
    bool accepted;
  };
  const Case cases[] = {
      {"<xs:import namespace='urn:l'/>", "<xs:attribute ref='l:a'/>", true},
      {"<xs:import namespace='urn:l' schemaLocation='http://example.invalid/l.xsd'/>", "<xs:attribute ref='l:a'/>",
       true},
      {"<xs:import namespace='urn:l' schemaLocation='absent.xsd'/>", "<xs:attribute ref='l:a'/>", true},
      {"<xs:import namespace='urn:l' schemaLocation='l.xsd'/>", "<xs:attribute ref='l:a'/>", true},
      {"<xs:import namespace='urn:l' schemaLocation='l.xsd'/>", "<xs:attribute ref='l:b'/>", false},
      // a namespace read through one import is not missing through another
      {"<xs:import namespace='urn:l' schemaLocation='l.xsd'/><xs:import namespace='urn:l'/>",
       "<xs:attribute ref='l:b'/>", false},
      {"", "<xs:attribute ref='l:a'/>", false},
      {"<xs:import namespace='urn:other'/>", "<xs:attribute ref='l:a'/>", false},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    dir.write("l.xsd", schema("<xs:attribute name='a'/>", "targetNamespace='urn:l'"));
    std::string main = dir.write(
        "main.xsd", schema(std::string(c.imports) + "<xs:element name='e'><xs:complexType>" + c.reference +
                               "</xs:complexType></xs:element>",
                           "xmlns:l='urn:l'"));
    auto r = compile_file(main);
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.imports << " " << c.reference << ": " << r.error();
  }
}

TEST(XsdMissingComponents, ElementReferencesMustResolve) {
  ScratchDir dir;
  std::string main = dir.write(
      "main.xsd", schema("<xs:import namespace='urn:l'/><xs:element name='e'><xs:complexType><xs:sequence>"
                         "<xs:element ref='l:x' minOccurs='0'/></xs:sequence></xs:complexType></xs:element>",
                         "xmlns:l='urn:l'"));
  auto r = compile_file(main);
  EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE);
  EXPECT_NE(r.error().find("src-resolve: xs:element ref 'l:x'"), std::string::npos) << r.error();
}

}  // namespace
