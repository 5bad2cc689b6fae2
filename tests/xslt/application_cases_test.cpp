// Small stylesheets reduced from what real XSLT applications do, each run
// from files by this library and by xsltproc: the expected text is checked
// always, and xsltproc's output, where installed, must agree with it
// (except where a case names why it does not).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *name;
  const char *stylesheet;  // the body of a version 1.0 xsl:stylesheet
  const char *document;
  const char *expected;
  const char *xsltproc_differs;  // why xsltproc writes something else; NULL when it agrees
};

constexpr const char *kExsl = "xmlns:exsl=\"http://exslt.org/common\" exclude-result-prefixes=\"exsl\"";

constexpr Case kCases[] = {
    // Text written next to text inside an element of a result tree
    // fragment is one text node, whichever instructions wrote it.
    {"AdjacentTextInFragmentElementsJoins",
     "<xsl:output method=\"text\"/><xsl:template match=\"/\">"
     "<xsl:variable name=\"a\">a<xsl:value-of select=\"'b'\"/></xsl:variable>"
     "<xsl:variable name=\"v\"><w>p<xsl:copy-of select=\"$a\"/>q<xsl:copy-of select=\"exsl:node-set($a)/node()\"/>"
     "<xsl:value-of select=\"'r'\"/><xsl:for-each select=\"//t\"><xsl:value-of select=\".\"/></xsl:for-each></w>"
     "<xsl:element name=\"e\">1<xsl:text>2</xsl:text><xsl:apply-templates select=\"//t\"/></xsl:element>"
     "<w><x/>s<xsl:copy-of select=\"//t/text()\"/><xsl:comment/>u</w></xsl:variable>"
     "<xsl:for-each select=\"exsl:node-set($v)/*\">[<xsl:value-of select=\"count(node())\"/>"
     ":<xsl:value-of select=\"count(text())\"/>]</xsl:for-each></xsl:template>",
     "<r><t>1</t><t>2</t></r>", "[1:1][1:1][4:2]", nullptr},
    // The line feeds the parser keeps around the root element are not
    // children of the document node: neither the built-in rule nor
    // xsl:apply-templates nor xsl:copy-of of "/" sees them.
    {"SpaceAroundTheRootIsNoChildOfTheDocument",
     "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:apply-templates/>|"
     "<xsl:apply-templates select=\"node()\"/>|<xsl:value-of select=\"count(node())\"/></xsl:template>"
     "<xsl:template match=\"text()\">[T]</xsl:template><xsl:template match=\"*\">E</xsl:template>"
     "<xsl:template match=\"comment()\">C</xsl:template>",
     "<?xml version=\"1.0\"?>\n<!-- c -->\n<r/>\n<!-- d -->\n", "CEC|CEC|3", nullptr},
    {"CopyOfTheDocumentLeavesTheKeptSpace",
     "<xsl:output omit-xml-declaration=\"yes\"/><xsl:template match=\"/\"><o><xsl:copy-of select=\"/\"/></o>"
     "</xsl:template>",
     "<?xml version=\"1.0\"?>\n<!-- c -->\n<r/>\n<!-- d -->\n", "<o><!-- c --><r/><!-- d --></o>", nullptr},
    // A copied attribute in a namespace brings the declaration of its
    // prefix, from xsl:copy-of and from xsl:copy alike; xml:lang needs none.
    {"CopiedNamespacedAttributeIsDeclared",
     "<xsl:output omit-xml-declaration=\"yes\"/><xsl:template match=\"/\"><out>"
     "<e><xsl:copy-of select=\"//@*\"/></e><g><xsl:for-each select=\"//x/@*\"><xsl:copy/></xsl:for-each></g>"
     "</out></xsl:template>",
     "<r xmlns:ui=\"urn:ui\"><x ui:expanded=\"yes\" xml:lang=\"en\" b=\"1\"/></r>",
     "<out><e xmlns:ui=\"urn:ui\" ui:expanded=\"yes\" xml:lang=\"en\" b=\"1\"/>"
     "<g xmlns:ui=\"urn:ui\" ui:expanded=\"yes\" xml:lang=\"en\" b=\"1\"/></out>",
     nullptr},
    // The element's own prefix is bound to another namespace: the copied
    // attribute takes a prefix of its own rather than moving the element.
    {"CopiedAttributeDoesNotRebindTheElementPrefix",
     "<xsl:output omit-xml-declaration=\"yes\"/><xsl:template match=\"/\">"
     "<ui:f xmlns:ui=\"urn:other\"><xsl:copy-of select=\"//@*\"/></ui:f></xsl:template>",
     "<r xmlns:ui=\"urn:ui\"><x ui:expanded=\"yes\"/></r>",
     "<ui:f xmlns:ui=\"urn:other\" xmlns:ns0=\"urn:ui\" ns0:expanded=\"yes\"/>",
     "xsltproc declares xmlns:ui=\"urn:ui\" on ui:f, which moves the element into urn:ui (its output is not "
     "the tree the stylesheet built)"},
    // A predicate written without space before "!=", ">=" or "<=" after an
    // attribute name still compares: the template matches the nodes that
    // count() selects.
    {"AttributeComparisonWithoutSpaces",
     "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of "
     "select=\"count(//message[@priority!='debug'])\"/>:<xsl:apply-templates select=\"//message\"/>"
     "</xsl:template><xsl:template match=\"message[@priority!='debug']\">[<xsl:value-of select=\".\"/>]"
     "</xsl:template><xsl:template match=\"message[@level>='2']\">(<xsl:value-of select=\".\"/>)"
     "</xsl:template><xsl:template match=\"message\"/>",
     "<r><message priority=\"debug\">a</message><message priority=\"info\">b</message>"
     "<message priority=\"debug\" level=\"3\">c</message></r>",
     "1:[b](c)", nullptr},
    // node() in a pattern is a child-axis step: it never matches attributes.
    {"NodeTestInAPatternMatchesNoAttribute",
     "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:apply-templates select=\"//@*|//x\"/>"
     "</xsl:template><xsl:template match=\"node()\">N</xsl:template>"
     "<xsl:template match=\"@*\">A</xsl:template><xsl:template match=\"x/node()\" priority=\"2\">C</xsl:template>",
     "<r><x a=\"1\" b=\"2\">t</x></r>", "NAA", nullptr},
};

// The text without the line feed xsltproc ends its output with.
std::string without_final_newline(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

std::string stylesheet_text(const Case &c) {
  return xslttest::stylesheet(c.stylesheet, "1.0", kExsl);
}

class ApplicationCases : public ::testing::TestWithParam<Case> {};

TEST_P(ApplicationCases, AsExpectedAndAsXsltproc) {
  const Case &c = GetParam();
  xslttest::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string stylesheet = folder.write("style.xsl", stylesheet_text(c));
  std::string document = folder.write("doc.xml", c.document);
  EXPECT_EQ(xslttest::library_result(stylesheet, document), c.expected);
  if (!xslttest::xsltproc_installed()) return;
  std::string oracle = without_final_newline(xslttest::xsltproc_result(stylesheet, document));
  if (c.xsltproc_differs)
    EXPECT_NE(oracle, c.expected) << "xsltproc now agrees; drop the reason: " << c.xsltproc_differs;
  else
    EXPECT_EQ(oracle, c.expected) << "xsltproc disagrees with the expected text";
}

INSTANTIATE_TEST_SUITE_P(Reduced, ApplicationCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// document(uri, node) resolves uri against the base URI of node: the
// location its document was read from, changed by xml:base attributes on
// the way down; document(uri) with a string, against the stylesheet.
TEST(DocumentFunction, ResolvesAgainstTheBaseOfTheSecondArgument) {
  xslttest::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string stylesheet = folder.write(
      "sub/style.xsl",
      xslttest::stylesheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">"
                           "[<xsl:value-of select=\"document('other.xml', /)/o\"/>]"
                           "[<xsl:value-of select=\"document(string(//ref), /)/o\"/>]"
                           "[<xsl:value-of select=\"document(//ref)/o\"/>]"
                           "[<xsl:value-of select=\"document('other.xml', //b)/o\"/>]"
                           "[<xsl:value-of select=\"document('other.xml', //b/@id)/o\"/>]"
                           "[<xsl:value-of select=\"document('other.xml')/o\"/>]"
                           "[<xsl:value-of select=\"document('x.xml', document('deeper/y.xml'))/o\"/>]"
                           "</xsl:template>"));
  folder.write("sub/other.xml", "<o>stylesheet</o>");
  folder.write("sub/deeper/x.xml", "<o>loaded</o>");
  folder.write("sub/deeper/y.xml", "<o/>");
  folder.write("data/other.xml", "<o>source</o>");
  folder.write("data/b/other.xml", "<o>xml:base</o>");
  std::string document =
      folder.write("data/doc.xml", "<r><ref>other.xml</ref><a xml:base=\"b/\"><b id=\"1\"/></a></r>");
  const char *expected = "[source][source][source][xml:base][xml:base][stylesheet][loaded]";
  // The working directory is neither folder.
  EXPECT_EQ(xslttest::library_result(stylesheet, document), expected);
  if (xslttest::xsltproc_installed()) {
    EXPECT_EQ(without_final_newline(xslttest::xsltproc_result(stylesheet, document)), expected);
  }
}

}  // namespace

namespace {

// xsl:namespace-alias in the importing module renames the literal result
// elements of an imported module that writes the namespace with another
// prefix; "#default" gives them the default namespace of the declaration.
TEST(NamespaceAlias, AppliesToLiteralsOfEveryModule) {
  xslttest::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string stylesheet = folder.write(
      "main.xsl",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns:a=\"urn:alias\" "
      "xmlns=\"http://www.w3.org/1999/xhtml\"><xsl:import href=\"lib/mod.xsl\"/>"
      "<xsl:namespace-alias stylesheet-prefix=\"a\" result-prefix=\"#default\"/>"
      "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:variable name=\"v\"><html><xsl:apply-templates/>"
      "<a:i/></html></xsl:variable><xsl:for-each select=\"exsl:node-set($v)//*\" "
      "xmlns:exsl=\"http://exslt.org/common\">{<xsl:value-of select=\"namespace-uri()\"/>}"
      "<xsl:value-of select=\"local-name()\"/>;</xsl:for-each></xsl:template></xsl:stylesheet>");
  folder.write("lib/mod.xsl",
               "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
               "xmlns:b=\"urn:alias\"><xsl:template match=\"r\"><b:p x=\"1\"><b:q/></b:p></xsl:template>"
               "</xsl:stylesheet>");
  std::string document = folder.write("doc.xml", "<r/>");
  const char *expected =
      "{http://www.w3.org/1999/xhtml}html;{http://www.w3.org/1999/xhtml}p;{http://www.w3.org/1999/xhtml}q;"
      "{http://www.w3.org/1999/xhtml}i;";
  EXPECT_EQ(xslttest::library_result(stylesheet, document), expected);
  if (xslttest::xsltproc_installed()) {
    EXPECT_EQ(without_final_newline(xslttest::xsltproc_result(stylesheet, document)), expected);
  }
}

}  // namespace
