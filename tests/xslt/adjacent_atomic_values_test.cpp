// Adjacent atomic values in the result of a sequence constructor become
// text with one space between each pair (XSLT 3.0 §5.7.2), whichever
// instructions write them: iterations of xsl:for-each, template results,
// xsl:on-empty. A node or text between two values keeps
// them apart, and a variable's content between them does not. The expected
// results are Saxon-HE's for the same stylesheets. Each case runs through
// the serializing interface and through the tree interface.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "transform_run.h"

namespace {

using xslttest::DocumentPtr;
using xslttest::XsltPtr;

// The result of the tree interface, serialized.
std::string tree_text(const std::string &stylesheet_text, const std::string &source) {
  XsltPtr xslt = xslttest::parse(stylesheet_text);
  DocumentPtr doc = xslttest::parse_document(source);
  if (!xslt || !doc) return "<no stylesheet or source>";
  DocumentPtr result(quorvel_xslt_apply(xslt.get(), doc.get()));
  if (!result || !quorvel_document_root(result.get())) return "<null>";
  char *text = quorvel_element_serialize(quorvel_document_root(result.get()), nullptr);
  std::string out = text ? text : "<null>";
  quorvel_free_string(text);
  return out;
}

constexpr const char *kSource = "<r><a>x</a><a>y</a></r>";

constexpr const char *kDeclarations =
    "<xsl:template name='t'><xsl:param name='n'/><xsl:sequence select='$n'/></xsl:template>"
    "<xsl:template match='a'><xsl:sequence select='string(.)'/></xsl:template>";

struct Case {
  const char *body;
  const char *expected;
};

constexpr Case kCases[] = {
    // One value per iteration.
    {"<xsl:for-each select='1 to 3'><xsl:sequence select='.'/></xsl:for-each>", "1 2 3"},
    {"<xsl:for-each select='//a'><xsl:copy-of select='string(.)'/></xsl:for-each>", "x y"},
    // Text before the first value is no atomic value: no space after it.
    {"|<xsl:for-each select='//a'><xsl:sequence select='string(.)'/></xsl:for-each>", "|x y"},
    {"<xsl:value-of select=\"'a'\"/><xsl:sequence select='1'/>", "a1"},
    // Text, a comment or an element between two values keeps them apart.
    {"<xsl:sequence select=\"'b'\"/><xsl:text>t</xsl:text><xsl:sequence select=\"'c'\"/>"
     "<xsl:comment>c</xsl:comment><xsl:sequence select=\"'d'\"/><e/><xsl:sequence select='2'/>",
     "btc<!--c-->d<e/>2"},
    // A zero-length text node (xsl:text, xsl:value-of of an empty string or
    // of nothing) keeps two values apart too, in a temporary tree as well.
    {"<xsl:sequence select='1'/><xsl:text/><xsl:sequence select='2'/><xsl:value-of select=\"''\"/>"
     "<xsl:sequence select='3'/><xsl:value-of select='()'/><xsl:sequence select='4'/>|"
     "<xsl:variable name='v'><xsl:sequence select='1'/><xsl:text/><xsl:sequence select='2'/></xsl:variable>"
     "<xsl:value-of select='$v'/>|<xsl:for-each select='1 to 3'><xsl:sequence select='.'/><xsl:text/></xsl:for-each>",
     "1234|12|123"},
    // A zero-length string is a value of its own.
    {"<xsl:sequence select=\"''\"/><xsl:sequence select=\"'b'\"/>", " b"},
    // A variable's content is no part of the result.
    {"<xsl:sequence select='1'/><xsl:variable name='v'><x><xsl:sequence select='5'/></x></xsl:variable>"
     "<xsl:sequence select='2'/>",
     "1 2"},
    // Values from called templates, template rules and branches.
    {"<xsl:call-template name='t'><xsl:with-param name='n' select='1'/></xsl:call-template>"
     "<xsl:call-template name='t'><xsl:with-param name='n' select='2'/></xsl:call-template>"
     "<xsl:sequence select='3, 4'/><xsl:sequence select='5'/>",
     "1 2 3 4 5"},
    {"<xsl:apply-templates select='//a'/>", "x y"},
    {"<xsl:sequence select='1'/><xsl:if test='true()'><xsl:sequence select='2'/></xsl:if>"
     "<xsl:choose><xsl:when test='true()'><xsl:sequence select='3'/></xsl:when></xsl:choose>",
     "1 2 3"},
    // xsl:on-empty in each iteration.
    {"<xsl:for-each select='//a'><xsl:sequence select='()'/><xsl:on-empty select=\"'e'\"/></xsl:for-each>", "e e"},
    // A temporary tree built from values keeps the spaces, at its top
    // level too.
    {"<xsl:variable name='t'><xsl:for-each select='1 to 3'><xsl:sequence select='.'/></xsl:for-each></xsl:variable>"
     "<xsl:copy-of select='$t'/>|<xsl:value-of select='$t'/>|<xsl:variable name='u'><xsl:sequence select='1'/><a/>"
     "<xsl:sequence select='2'/><xsl:for-each select='3 to 4'><xsl:sequence select='.'/></xsl:for-each>"
     "</xsl:variable><xsl:copy-of select='$u'/>",
     "1 2 3|1 2 3|1<a/>2 3 4"},
    // Inside a nested element the count starts again.
    {"<xsl:sequence select='1'/><e><xsl:sequence select='2'/></e><xsl:sequence select='3'/>", "1<e>2</e>3"},
};

TEST(AdjacentAtomicValues, JoinWithOneSpaceAcrossInstructions) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  for (const Case &c : kCases) {
    const std::string sheet = xslttest::out_stylesheet(c.body, kDeclarations);
    EXPECT_EQ(xslttest::out_text(xslttest::apply_text(sheet, kSource)), c.expected) << c.body;
    EXPECT_EQ(xslttest::out_text(tree_text(sheet, kSource)), c.expected) << "tree: " << c.body;
  }
}

// Values at the top level of the result, written by the text method.
TEST(AdjacentAtomicValues, JoinAtTheTopLevelOfTheResult) {
  const std::string sheet = xslttest::stylesheet(
      "<xsl:output method='text'/><xsl:template match='/'>"
      "<xsl:for-each select='1 to 3'><xsl:sequence select='.'/></xsl:for-each>|"
      "<xsl:for-each select='//a'><xsl:sequence select='string()'/></xsl:for-each></xsl:template>",
      "3.0");
  EXPECT_EQ(xslttest::apply_text(sheet, kSource), "1 2 3|x y");
  const std::string parted = xslttest::stylesheet(
      "<xsl:output method='text'/><xsl:template match='/'>"
      "<xsl:sequence select='1'/><xsl:text/><xsl:sequence select='2'/><xsl:value-of select=\"''\"/>"
      "<xsl:sequence select='3'/>|<xsl:for-each select='1 to 3'><xsl:value-of select=\"''\"/>"
      "<xsl:sequence select='.'/></xsl:for-each></xsl:template>",
      "3.0");
  EXPECT_EQ(xslttest::apply_text(parted, kSource), "123|123");
}

}  // namespace
