// quorvel_xsd_content_valid finds an element's type by its expanded name:
// two schema documents declare types of the same local names in urn:a and
// urn:b (a complex type in one, a simple type in the other), and global
// declarations name either through a prefix or the default namespace. The
// verdict on a child list is libxml2's verdict on the document holding
// those children, with the same files read in the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "schema_real/libxml2_schema_peer.h"
#include "support/scratch_dir.h"

namespace {

// A complex type `Base` taking the child, a simple type `Code`, and under
// the name `Both` a complex type in urn:b and a simple type in urn:a.
std::string types(const std::string &child, bool both_complex) {
  std::string both = both_complex ? "<xs:complexType name='Both'><xs:sequence><xs:element name='y'/>"
                                    "</xs:sequence></xs:complexType>"
                                  : "<xs:simpleType name='Both'><xs:restriction base='xs:int'/></xs:simpleType>";
  return "<xs:complexType name='Base'><xs:sequence><xs:element name='" + child +
         "' minOccurs='0'/></xs:sequence></xs:complexType>"
         "<xs:simpleType name='Code'><xs:restriction base='xs:string'/></xs:simpleType>" +
         both;
}

TEST(XsdContentValidOracle, TypesAreFoundByExpandedName) {
  testsupport::ScratchDir scratch("quorvel-xsd-content-valid");
  scratch.write("b.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:b'>" +
                             types("x", true) + "</xs:schema>");
  const std::string a = scratch.write(
      "a.xsd",
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:a' xmlns:a='urn:a' "
      "xmlns:b='urn:b' xmlns='urn:a'><xs:import namespace='urn:b' schemaLocation='b.xsd'/>" +
          types("y", false) +
          "<xs:element name='gb' type='b:Base'/><xs:element name='ga' type='a:Base'/>"
          "<xs:element name='gd' type='Base'/><xs:element name='gn' type='Base' xmlns='urn:b'/>"
          "<xs:element name='hb' type='b:Both'/><xs:element name='ha' type='a:Both'/>"
          "<xs:element name='hd' type='Both'/><xs:element name='hn' type='Both' xmlns='urn:b'/>"
          "<xs:element name='cb' type='b:Code'/></xs:schema>");
  int status = 99;
  QuorvelXsd *xsd = quorvel_xsd_compile_file(a.c_str(), &status);
  ASSERT_EQ(status, QUORVEL_OK) << (xsd ? quorvel_xsd_error(xsd) : "");
  qvtest::Libxml2SchemaPeer peer(qvtest::SchemaFile{a});
  ASSERT_NE(peer.valid, nullptr);
  const std::vector<std::vector<const char *>> child_lists = {{}, {"x"}, {"y"}, {"x", "x"}, {"y", "y"}};
  size_t valid = 0, cases = 0;
  for (const char *global : {"gb", "ga", "gd", "gn", "hb", "ha", "hd", "hn", "cb"}) {
    for (const std::vector<const char *> &children : child_lists) {
      // An empty simple-typed element is no xs:int: the peer is asked with
      // a number in it, which is no child element either.
      const bool simple_int = global[0] == 'h' && children.empty();
      std::string document = std::string("<a:") + global + " xmlns:a='urn:a'>" + (simple_int ? "5" : "");
      for (const char *child : children) document += std::string("<") + child + "/>";
      document += std::string("</a:") + global + ">";
      const int expected = peer.verdict(document);
      ASSERT_GE(expected, 0) << document;
      const int got = quorvel_xsd_content_valid(xsd, global, children.data(), nullptr, children.size());
      EXPECT_EQ(got, expected) << document;
      valid += expected == 1;
      ++cases;
    }
  }
  // Both verdicts occur in number.
  EXPECT_GT(valid, cases / 5);
  EXPECT_LT(valid, cases * 4 / 5);
  quorvel_xsd_free(xsd);
}

}  // namespace
