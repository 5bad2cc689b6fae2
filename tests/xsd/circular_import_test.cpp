// Circular imports reached through a third document (wrapper imports a, a
// imports m, m imports a): m's restriction of a:B is captured before a:B,
// and still keeps the attribute uses of a:B it does not redeclare, drops
// those it prohibits and narrows those it redeclares.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

TEST(XsdCircularImports, RestrictionOfALaterBaseKeepsItsOtherAttributes) {
  ScratchDir dir;
  std::string wrapper =
      dir.write("wrapper.xsd", schema("<xs:import namespace='urn:a' schemaLocation='a.xsd'/>", "targetNamespace='urn:w'"));
  dir.write("a.xsd", schema("<xs:import namespace='urn:m' schemaLocation='m.xsd'/>"
                            "<xs:complexType name='B'><xs:sequence><xs:element name='x' minOccurs='0'/></xs:sequence>"
                            "<xs:attribute name='id' type='xs:ID'/><xs:attribute name='kind' type='xs:string'/>"
                            "<xs:attribute name='size' type='xs:int'/><xs:attribute name='gone'/>"
                            "<xs:attribute name='need' use='required'/></xs:complexType>"
                            "<xs:element name='root' type='m:R'/>",
                            "targetNamespace='urn:a' xmlns:a='urn:a' xmlns:m='urn:m'"));
  dir.write("m.xsd", schema("<xs:import namespace='urn:a' schemaLocation='a.xsd'/>"
                            "<xs:complexType name='R'><xs:complexContent><xs:restriction base='a:B'>"
                            "<xs:sequence><xs:element name='x' minOccurs='0'/></xs:sequence>"
                            "<xs:attribute name='size' type='xs:short'/><xs:attribute name='gone' use='prohibited'/>"
                            "</xs:restriction></xs:complexContent></xs:complexType>",
                            "targetNamespace='urn:m' xmlns:a='urn:a'"));
  auto compiled = compile_file(wrapper);
  ASSERT_EQ(compiled.status, QUORVEL_OK) << compiled.error();
  struct Case {
    const char *attributes;
    int valid;
  };
  const Case cases[] = {
      {"need='1' id='i1' kind='k' size='3'", 1},
      {"need='1'", 1},
      {"id='i1'", 0},                     // the required use carries over
      {"need='1' bogus='1'", 0},          // undeclared
      {"need='1' size='70000'", 0},       // the redeclared type narrows
      {"need='1' gone='1'", 0},           // prohibited
      {"need='1' id='1x'", 0},            // the kept use keeps its type
  };
  for (const Case &c : cases) {
    std::string text = std::string("<a:root xmlns:a='urn:a' ") + c.attributes + "/>";
    auto doc = xsdtest::parse(text);
    ASSERT_TRUE(doc) << text;
    EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), doc.get()), c.valid) << text;
  }
}

}  // namespace
