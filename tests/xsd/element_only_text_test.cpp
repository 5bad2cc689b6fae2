// Character data in element-only and empty content: white space is allowed,
// anything else is not, whether the text came as plain bytes, line ends,
// character or entity references, CDATA, or was set by an editing call
// after the parse.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace xsdtest {
namespace {

const char kSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
    " <xs:element name='r'><xs:complexType><xs:sequence>"
    "  <xs:element name='a' minOccurs='0' maxOccurs='unbounded'>"
    "   <xs:complexType><xs:sequence><xs:element name='b' minOccurs='0'/></xs:sequence></xs:complexType>"
    "  </xs:element>"
    "  <xs:element name='e' minOccurs='0'><xs:complexType/></xs:element>"
    " </xs:sequence></xs:complexType></xs:element>"
    "</xs:schema>";

const char kDoctype[] =
    "<!DOCTYPE r [<!ENTITY sp ' '><!ENTITY x 'x'><!ENTITY mixed ' <b/> '><!ENTITY lead 'z<b/> '>]>";

TEST(ElementOnlyText, WhiteSpaceOnlyIsAllowedInEveryForm) {
  struct Case {
    const char *body;  // inside <r>
    bool valid;
  } cases[] = {
      {"", true},
      {" \t\n ", true},
      {"\r\n<a/>\r", true},
      {"<a> <b/> </a>", true},
      {"&#32;<a>&#x9;&#10;&#13;</a>", true},
      {"&sp;<a>&sp;&sp;</a>", true},
      {"<a>&mixed;</a>", true},
      {"<a><![CDATA[  ]]></a>", true},
      {"<e> \n </e>", true},
      {"<e>&#32;</e>", true},
      {"x", false},
      {" <a/> x ", false},
      {"<a>&#65;</a>", false},
      {"<a> &amp; </a>", false},
      {"<a>&x;</a>", false},
      {"<a><![CDATA[ y ]]></a>", false},
      {"<a>&#xA0;</a>", false},
      {"<a>\xc2\xa0</a>", false},
      {"<e>z</e>", false},
      {"<e> &x; </e>", false},
      {"<a> &lead;</a>", false},
  };
  for (const Case &c : cases) {
    Outcome out = validate(kSchema, std::string(kDoctype) + "<r>" + c.body + "</r>");
    EXPECT_EQ(out.result, c.valid ? 1 : 0) << c.body;
    if (!c.valid && !out.messages.empty()) {
      EXPECT_NE(out.messages.front().find("character data is not allowed"), std::string::npos)
          << c.body << ": " << out.messages.front();
    }
  }
}

// Text nodes given new content after the parse are judged by that content.
TEST(ElementOnlyText, EditedTextIsJudgedByItsNewContent) {
  Compiled schema = compile(kSchema);
  ASSERT_TRUE(schema.xsd) << schema.error();
  DocPtr doc = parse("<r> <a>\n</a> </r>");
  ASSERT_TRUE(doc);
  QuorvelElement *root = quorvel_document_root(doc.get());
  QuorvelNode *first = quorvel_node_first_child(quorvel_element_as_node(root));
  QuorvelElement *a = quorvel_element_first_child(root, "a");
  QuorvelNode *inner = quorvel_node_first_child(quorvel_element_as_node(a));
  ASSERT_EQ(quorvel_xsd_validate(schema.xsd.get(), doc.get()), 1);
  struct Step {
    QuorvelNode *node;
    const char *content;
    int valid;
  } steps[] = {
      {first, "x", 0}, {first, "  ", 1}, {inner, "y", 0}, {inner, "", 1}, {inner, "\t", 1}, {first, " . ", 0},
  };
  for (const Step &s : steps) {
    ASSERT_EQ(quorvel_text_node_set_content(s.node, s.content), QUORVEL_OK);
    EXPECT_EQ(quorvel_xsd_validate(schema.xsd.get(), doc.get()), s.valid) << "'" << s.content << "'";
  }
  // A copy of the tree is judged like the tree; new text like its bytes.
  ASSERT_EQ(quorvel_text_node_set_content(first, " "), QUORVEL_OK);
  DocPtr copy(quorvel_document_copy(doc.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(quorvel_xsd_validate(schema.xsd.get(), copy.get()), 1);
  ASSERT_EQ(quorvel_element_append_child(a, quorvel_text_node_create(doc.get(), " ")), QUORVEL_OK);
  EXPECT_EQ(quorvel_xsd_validate(schema.xsd.get(), doc.get()), 1);
  ASSERT_EQ(quorvel_element_append_child(a, quorvel_text_node_create(doc.get(), "w")), QUORVEL_OK);
  EXPECT_EQ(quorvel_xsd_validate(schema.xsd.get(), doc.get()), 0);
}

}  // namespace
}  // namespace xsdtest
