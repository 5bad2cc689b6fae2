// A complex type's base is found by its expanded name: two types named
// Base, in urn:a and in an imported urn:b, are different types, so an
// xsi:type naming an extension of b:Base cannot stand for an element of
// type a:Base while one naming an extension of a:Base can. Every verdict
// was checked against xmllint.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "support/scratch_dir.h"
#include "xsd/validate_fixture.h"

namespace {

TEST(XsdBaseNamespace, BasesAreFoundByExpandedName) {
  testsupport::ScratchDir scratch("quorvel-xsd-base");
  scratch.write("b.xsd",
                "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:b'>"
                "<xs:complexType name='Base'><xs:sequence><xs:element name='x' minOccurs='0'/></xs:sequence>"
                "</xs:complexType></xs:schema>");
  const std::string a = scratch.write(
      "a.xsd",
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:a' xmlns:a='urn:a' "
      "xmlns:b='urn:b'><xs:import namespace='urn:b' schemaLocation='b.xsd'/>"
      "<xs:complexType name='Base'><xs:sequence><xs:element name='y' minOccurs='0'/></xs:sequence>"
      "</xs:complexType>"
      "<xs:complexType name='T'><xs:complexContent><xs:extension base='b:Base'><xs:sequence>"
      "<xs:element name='z'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>"
      "<xs:complexType name='U'><xs:complexContent><xs:extension base='a:Base'><xs:sequence>"
      "<xs:element name='z'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>"
      "<xs:element name='local' type='a:Base'/></xs:schema>");
  int status = 99;
  xsdtest::XsdPtr xsd(quorvel_xsd_compile_file(a.c_str(), &status));
  ASSERT_EQ(status, QUORVEL_OK) << (xsd ? quorvel_xsd_error(xsd.get()) : "");
  const std::string ns = "xmlns:a='urn:a' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'";
  struct Case {
    std::string document;
    int valid;
  } cases[] = {
      {"<a:local " + ns + " xsi:type='a:U'><y/><z/></a:local>", 1},
      {"<a:local " + ns + " xsi:type='a:Base'><y/></a:local>", 1},
      {"<a:local " + ns + " xsi:type='a:T'><x/><z/></a:local>", 0},
      {"<a:local " + ns + " xsi:type='a:U'><z/></a:local>", 1},
      {"<a:local " + ns + " xsi:type='a:T'><z/></a:local>", 0},
  };
  for (const Case &c : cases) {
    xsdtest::DocPtr doc = xsdtest::parse(c.document);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(quorvel_xsd_validate(xsd.get(), doc.get()), c.valid) << c.document;
  }
}

}  // namespace
