// src-resolve: a QName that names a component of a kind that the schema
// does not hold refuses the schema, with the line and column of the
// element that carries the reference; names of one kind never satisfy a
// reference to another.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

TEST(XsdUnresolvedReferences, EachReferringAttributeIsChecked) {
  // Each body is refused by itself; the declaration its name would need is
  // present under another kind, so only the kind's own table satisfies it.
  const std::string others = "<xs:attribute name='x'/><xs:attributeGroup name='y'/><xs:group name='z'>"
                             "<xs:sequence/></xs:group><xs:element name='w'/><xs:simpleType name='v'>"
                             "<xs:restriction base='xs:string'/></xs:simpleType>";
  struct Case {
    const char *body;
    const char *fault;  // the start of the message
  };
  const Case cases[] = {
      {"<xs:element name='e' type='nosuch'/>", "src-resolve: xs:element type 'nosuch' names {urn:r}nosuch"},
      {"<xs:element name='e' type='x'/>", "src-resolve: xs:element type 'x'"},
      {"<xs:attribute name='a' type='nosuch'/>", "src-resolve: xs:attribute type 'nosuch'"},
      {"<xs:complexType name='t'><xs:complexContent><xs:extension base='nosuch'/></xs:complexContent>"
       "</xs:complexType>",
       "src-resolve: xs:extension base 'nosuch'"},
      {"<xs:complexType name='t'><xs:simpleContent><xs:restriction base='w'/></xs:simpleContent>"
       "</xs:complexType>",
       "src-resolve: xs:restriction base 'w'"},
      {"<xs:simpleType name='t'><xs:restriction base='nosuch'/></xs:simpleType>",
       "src-resolve: xs:restriction base 'nosuch'"},
      {"<xs:simpleType name='t'><xs:list itemType='nosuch'/></xs:simpleType>",
       "src-resolve: xs:list itemType 'nosuch'"},
      {"<xs:simpleType name='t'><xs:union memberTypes='xs:int v nosuch'/></xs:simpleType>",
       "src-resolve: xs:union memberTypes 'nosuch'"},
      {"<xs:element name='e' substitutionGroup='nosuch'/>", "src-resolve: xs:element substitutionGroup 'nosuch'"},
      {"<xs:element name='e' substitutionGroup='x'/>", "src-resolve: xs:element substitutionGroup 'x'"},
      {"<xs:complexType name='t'><xs:group ref='w'/></xs:complexType>", "src-resolve: xs:group ref 'w'"},
      {"<xs:complexType name='t'><xs:attributeGroup ref='z'/></xs:complexType>",
       "src-resolve: xs:attributeGroup ref 'z'"},
      {"<xs:complexType name='t'><xs:sequence><xs:element ref='x'/></xs:sequence></xs:complexType>",
       "src-resolve: xs:element ref 'x'"},
      {"<xs:complexType name='t'><xs:attribute ref='w'/></xs:complexType>", "src-resolve: xs:attribute ref 'w'"},
      // a name in the XML Schema namespace must be a built-in type
      {"<xs:element name='e' type='xs:integr'/>", "src-resolve: xs:element type 'xs:integr'"},
      // another namespace that was never imported
      {"<xs:element name='e' type='o:t'/>",
       "src-resolve.4.2: xs:element type 'o:t' names a component of namespace 'urn:o', which this schema document"},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(others + c.body, "targetNamespace='urn:r' xmlns='urn:r' xmlns:o='urn:o'"));
    ASSERT_NE(r.xsd, nullptr) << c.body;
    EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.body;
    EXPECT_EQ(r.error().rfind(c.fault, 0), 0u) << c.body << ": " << r.error();
    EXPECT_NE(r.error().find("(line 1, column "), std::string::npos) << r.error();
  }
  // The same bodies pass once every name is declared under its own kind.
  auto declared = compile(schema(
      others + "<xs:complexType name='nosuch'/><xs:element name='x' type='nosuch'/><xs:group name='w'>"
               "<xs:sequence/></xs:group><xs:attributeGroup name='z'/><xs:attribute name='w'/>"
               "<xs:element name='e' type='nosuch' substitutionGroup='x'/><xs:complexType name='t'>"
               "<xs:sequence><xs:group ref='w'/><xs:element ref='x'/></xs:sequence><xs:attributeGroup ref='z'/>"
               "<xs:attribute ref='w'/></xs:complexType>",
      "targetNamespace='urn:r' xmlns='urn:r'"));
  EXPECT_EQ(declared.status, QUORVEL_OK) << declared.error();
}

TEST(XsdUnresolvedReferences, PositionIsThatOfTheReferringElement) {
  auto r = compile(schema("\n  <xs:element name='fine' type='xs:int'/>\n  <xs:complexType name='t'>\n"
                          "    <xs:sequence>\n      <xs:element name='inner' type='gone'/>\n"
                          "    </xs:sequence>\n  </xs:complexType>\n"));
  EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE);
  EXPECT_NE(r.error().find("(line 5, column "), std::string::npos) << r.error();
}

TEST(XsdUnresolvedReferences, IncludedAndImportedDocumentsAreCheckedToo) {
  ScratchDir dir;
  dir.write("inc.xsd", schema("<xs:element name='i' type='missing'/>"));
  dir.write("imp.xsd", schema("<xs:element name='m' type='m:gone'/>", "targetNamespace='urn:m' xmlns:m='urn:m'"));
  // a chameleon document's unprefixed names are those of the including namespace
  dir.write("chameleon.xsd", schema("<xs:complexType name='C'/><xs:element name='c' type='C'/>"));
  struct Case {
    const char *composition;
    bool accepted;
  };
  const Case cases[] = {
      {"<xs:include schemaLocation='inc.xsd'/>", false},
      {"<xs:import namespace='urn:m' schemaLocation='imp.xsd'/>", false},
      {"<xs:include schemaLocation='chameleon.xsd'/>", true},
      // components of a namespace imported without a readable document are
      // missing, not wrong: only element references must resolve
      {"<xs:import namespace='urn:m'/><xs:element name='k' type='m:any'/>", true},
      {"<xs:import namespace='urn:m' schemaLocation='absent.xsd'/><xs:attributeGroup name='g'>"
       "<xs:attributeGroup ref='m:g'/></xs:attributeGroup>",
       true},
  };
  for (const Case &c : cases) {
    std::string main = dir.write("main.xsd", schema(c.composition, "targetNamespace='urn:t' xmlns:m='urn:m'"));
    auto r = compile_file(main);
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.composition << ": " << r.error();
    if (!c.accepted) {
      EXPECT_NE(r.error().find("src-resolve"), std::string::npos) << r.error();
    }
  }
}

}  // namespace
