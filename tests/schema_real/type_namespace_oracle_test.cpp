// An element's declared type is found by the namespace its QName names, not
// by the element's own: two schema documents declare complex and simple
// types of the same local names in urn:a and urn:b, and global and local
// element declarations name either through a prefix or through the default
// namespace in scope. libxml2, reading the same files in the same run, is
// the oracle of every verdict.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quorvel.h"
#include "schema_real/libxml2_schema_peer.h"
#include "support/scratch_dir.h"

namespace {

// Both schema documents get the same type names from this template; only the child element and the
// pattern differ. A type taken from the wrong namespace therefore shows up as a changed verdict.
// The first %s is the child's name, the second the pattern.
constexpr const char *kTypes =
    "<xs:complexType name='Base'><xs:sequence><xs:element name='%s' minOccurs='0'/></xs:sequence>"
    "</xs:complexType>"
    "<xs:simpleType name='Code'><xs:restriction base='xs:string'><xs:pattern value='%s'/></xs:restriction>"
    "</xs:simpleType>";

// The arguments go into the XML unescaped, and snprintf cuts the text at 511 characters, so keep
// both short and free of markup characters.
std::string types(const char *child, const char *pattern) {
  char text[512];
  std::snprintf(text, sizeof text, kTypes, child, pattern);
  return text;
}

TEST(XsdTypeNamespaceOracle, DeclaredTypesAreFoundByTheirQNamesNamespace) {
  testsupport::ScratchDir scratch("quorvel-xsd-type-ns");
  // The import in a.xsd names this file by a relative location, so both must be in the same
  // directory before the schema is compiled.
  scratch.write("b.xsd",
                "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:b'>" +
                    types("x", "[0-9]+") + "</xs:schema>");
  // Unprefixed 'Base' means urn:a in gd but urn:b in gn, because gn redeclares the default
  // namespace on its own tag. The same holds for sn and ln.
  const std::string a = scratch.write(
      "a.xsd",
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:a' xmlns:a='urn:a' "
      "xmlns:b='urn:b' xmlns='urn:a'><xs:import namespace='urn:b' schemaLocation='b.xsd'/>" +
          types("y", "[a-z]+") +
          "<xs:element name='gb' type='b:Base'/><xs:element name='ga' type='a:Base'/>"
          "<xs:element name='gd' type='Base'/><xs:element name='gn' type='Base' xmlns='urn:b'/>"
          "<xs:element name='sb' type='b:Code'/><xs:element name='sa' type='a:Code'/>"
          "<xs:element name='sn' type='Code' xmlns='urn:b'/>"
          "<xs:element name='w'><xs:complexType><xs:choice>"
          "<xs:element name='lb' type='b:Base'/><xs:element name='la' type='a:Base'/>"
          "<xs:element name='ln' type='Base' xmlns='urn:b'/>"
          "<xs:element name='tb' type='b:Code'/><xs:element name='ta' type='a:Code'/>"
          "</xs:choice></xs:complexType></xs:element></xs:schema>");
  int status = 99;
  QuorvelXsd *xsd = quorvel_xsd_compile_file(a.c_str(), &status);
  ASSERT_EQ(status, QUORVEL_OK) << (xsd ? quorvel_xsd_error(xsd) : "");
  // The child is optional and may occur once: the empty content is valid for both Base types, <x/>
  // only for urn:b, <y/> only for urn:a, and two <x/> for neither.
  const std::vector<std::string> complex_contents = {"", "<x/>", "<y/>", "<x/><x/>"};
  // Digits fit only the Code of urn:b, letters only that of urn:a, and the mixed a1 neither.
  const std::vector<std::string> simple_contents = {"123", "abc", "a1"};
  std::vector<std::string> documents;
  for (const char *global : {"gb", "ga", "gd", "gn"})
    for (const std::string &c : complex_contents)
      documents.push_back(std::string("<a:") + global + " xmlns:a='urn:a'>" + c + "</a:" + global + ">");
  for (const char *global : {"sb", "sa", "sn"})
    for (const std::string &c : simple_contents)
      documents.push_back(std::string("<a:") + global + " xmlns:a='urn:a'>" + c + "</a:" + global + ">");
  // Local elements carry no prefix, since the schema leaves elementFormDefault at unqualified;
  // only the global w is in urn:a.
  for (const char *local : {"lb", "la", "ln"})
    for (const std::string &c : complex_contents)
      documents.push_back(std::string("<a:w xmlns:a='urn:a'><") + local + ">" + c + "</" + local + "></a:w>");
  for (const char *local : {"tb", "ta"})
    for (const std::string &c : simple_contents)
      documents.push_back(std::string("<a:w xmlns:a='urn:a'><") + local + ">" + c + "</" + local + "></a:w>");
  qvtest::Libxml2SchemaPeer peer(qvtest::SchemaFile{a});
  ASSERT_NE(peer.schema, nullptr);
  size_t valid = 0;
  for (const std::string &document : documents) {
    const int expected = peer.verdict(document);
    // A negative verdict is no answer about validity, so it ends the test instead of being
    // compared.
    ASSERT_GE(expected, 0) << document;
    QuorvelDocument *doc = quorvel_parse_string(document.data(), document.size(), nullptr);
    ASSERT_NE(doc, nullptr) << document;
    EXPECT_EQ(quorvel_xsd_validate(xsd, doc), expected) << document;
    quorvel_document_free(doc);
    valid += expected == 1;
  }
  // Both verdicts occur for every declaration form.
  EXPECT_GT(valid, documents.size() / 4);
  // Of the 43 documents 19 should be valid: two for each of 7 complex declarations and one for
  // each of 5 simple ones. The bounds work out to 10 and 32.
  EXPECT_LT(valid, documents.size() * 3 / 4);
  quorvel_xsd_free(xsd);
}

}  // namespace
