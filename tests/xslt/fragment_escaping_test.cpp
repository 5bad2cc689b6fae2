// Text written with disable-output-escaping inside a result tree fragment
// stays unescaped on every path by which the fragment reaches a result:
// copy-of of the variable, exsl:node-set then copy-of, xsl:copy and the
// built-in text rule, a parameter holding it, a fragment nested in another,
// and the contents of exsl:document. value-of takes the fragment's string,
// which is escaped as any text. Each row and each generated stylesheet is
// compared byte for byte with what xsltproc writes (principal and
// secondary files).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "quorvel.h"
#include "xslt_fixture.h"
#include "transform_run.h"
#include "xsltproc_oracle.h"

namespace {

constexpr const char *kHead =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
    "<xsl:template match=\"text()\" mode=\"copy\"><xsl:copy/></xsl:template>"
    "<xsl:template name=\"pass\"><xsl:param name=\"p\"/><xsl:copy-of select=\"$p\"/></xsl:template>";

// Fragments the rows copy: escaping disabled at the top level of the
// fragment and inside an element, beside escaped text, and nested; an
// xsl:text made of CDATA sections and text.
constexpr const char *kVariables =
    "<xsl:variable name=\"top\"><xsl:text disable-output-escaping=\"yes\">&lt;b&gt;1&amp;</xsl:text>"
    "x&lt;<xsl:value-of select=\"'&lt;br/&gt;'\" disable-output-escaping=\"yes\"/></xsl:variable>"
    "<xsl:variable name=\"inner\"><p><xsl:value-of select=\"'&lt;i/&gt;'\" disable-output-escaping=\"yes\"/>"
    "&lt;e</p></xsl:variable>"
    "<xsl:variable name=\"cdata\"><xsl:text disable-output-escaping=\"yes\"><![CDATA[<UL>]]>\n&amp;<![CDATA[&]]>"
    "</xsl:text></xsl:variable>"
    "<xsl:variable name=\"nested\"><q><xsl:copy-of select=\"$inner\"/></q><xsl:copy-of select=\"$top\"/></xsl:variable>";

struct Row {
  const char *method;
  const char *body;  // the template for "/"
};

constexpr Row kRows[] = {
    {"xml", "<r><xsl:copy-of select=\"$top\"/></r>"},
    {"xml", "<xsl:copy-of select=\"$top\"/>"},
    {"xml", "<r><xsl:copy-of select=\"$inner\"/></r>"},
    {"xml", "<r><xsl:copy-of select=\"exsl:node-set($inner)/p\"/></r>"},
    {"xml", "<r><xsl:copy-of select=\"exsl:node-set($top)/text()\"/></r>"},
    {"xml", "<r><xsl:for-each select=\"exsl:node-set($inner)/p\"><xsl:copy><xsl:copy-of select=\"node()\"/>"
            "</xsl:copy></xsl:for-each></r>"},
    {"xml", "<r><xsl:apply-templates select=\"exsl:node-set($inner)/p\"/></r>"},
    {"xml", "<r><xsl:apply-templates select=\"exsl:node-set($nested)//text()\" mode=\"copy\"/></r>"},
    {"xml", "<xsl:apply-templates select=\"exsl:node-set($top)/text()\"/>"},
    {"xml", "<r><xsl:call-template name=\"pass\"><xsl:with-param name=\"p\"><xsl:copy-of select=\"$inner\"/>"
            "</xsl:with-param></xsl:call-template></r>"},
    {"xml", "<r><xsl:call-template name=\"pass\"><xsl:with-param name=\"p\" select=\"$nested\"/>"
            "</xsl:call-template></r>"},
    {"xml", "<r><xsl:value-of select=\"$top\"/>|<xsl:value-of select=\"$nested\"/></r>"},
    {"xml", "<r><xsl:copy-of select=\"$nested\"/></r>"},
    {"xml", "<xsl:variable name=\"deeper\"><s><xsl:copy-of select=\"exsl:node-set($nested)/q\"/></s>"
            "<xsl:copy-of select=\"$top\"/></xsl:variable><r><xsl:copy-of select=\"$deeper\"/></r>"},
    {"html", "<html><body><xsl:copy-of select=\"$nested\"/></body></html>"},
    {"html", "<html><body><script><xsl:copy-of select=\"$top\"/></script></body></html>"},
    {"text", "<xsl:copy-of select=\"$nested\"/>"},
    {"xml", "<r><xsl:copy-of select=\"$cdata\"/></r>"},
    {"html", "<xsl:copy-of select=\"$cdata\"/>"},
    {"html", "<xsl:copy-of select=\"$top\"/><xsl:comment>c</xsl:comment>"},
    {"xml", "<r/><exsl:document href=\"sub/a.xml\" omit-xml-declaration=\"yes\"><s><xsl:copy-of select=\"$nested\"/>"
            "</s></exsl:document>"},
    {"xml", "<r/><exsl:document href=\"b.xml\"><xsl:copy-of select=\"$top\"/><s/></exsl:document>"},
    {"xml", "<r/><exsl:document href=\"c.html\" method=\"html\"><html><body><xsl:copy-of select=\"$nested\"/>"
            "</body></html></exsl:document>"},
};

std::string stylesheet(const std::string &method, const std::string &body) {
  return std::string(kHead) + "<xsl:output method=\"" + method + "\" omit-xml-declaration=\"yes\"/>" + kVariables +
         "<xsl:template match=\"/\">" + body + "</xsl:template></xsl:stylesheet>";
}

// Both runs, each in its own folder, with every file they write compared.
void expect_as_xsltproc(const std::string &sheet_text, const std::string &label) {
  xslttest::ScratchFolder peer, mine;
  ASSERT_EQ(xslttest::run_into_folders(sheet_text, peer, mine), "") << label;
  for (const char *name : {"out", "sub/a.xml", "b.xml", "c.html"}) {
    std::string expected = xslttest::read_text_file(peer.path() + "/" + name);
    EXPECT_EQ(xslttest::read_text_file(mine.path() + "/" + name), expected) << label << ": " << name;
  }
}

TEST(FragmentEscaping, EveryCopyPathAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  for (const Row &row : kRows) expect_as_xsltproc(stylesheet(row.method, row.body), row.body);
}

// Generated fragments: text pieces with and without escaping disabled,
// elements around them, fragments copied into fragments, reached by a
// path drawn at random.
std::string random_content(std::mt19937 &random, int depth) {
  static constexpr const char *kPieces[] = {
      "<xsl:text disable-output-escaping=\"yes\">&lt;u&gt;</xsl:text>",
      "<xsl:text disable-output-escaping=\"yes\">&amp;</xsl:text>",
      "a&lt;&amp;",
      "<xsl:value-of select=\"'&gt;b'\"/>",
      "<xsl:comment>c</xsl:comment>",
  };
  std::string out;
  int count = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < count; ++i) {
    if (depth < 3 && random() % 3 == 0)
      out += "<e" + std::to_string(depth) + ">" + random_content(random, depth + 1) + "</e" + std::to_string(depth) + ">";
    else
      out += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
  }
  return out;
}

TEST(FragmentEscaping, GeneratedFragmentsAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  static constexpr const char *kPaths[] = {
      "<xsl:copy-of select=\"$v2\"/>",
      "<xsl:copy-of select=\"exsl:node-set($v2)/node()\"/>",
      "<xsl:apply-templates select=\"exsl:node-set($v2)/node()\"/>",
      "<xsl:apply-templates select=\"exsl:node-set($v2)//text()\" mode=\"copy\"/>",
      "<xsl:call-template name=\"pass\"><xsl:with-param name=\"p\" select=\"$v2\"/></xsl:call-template>",
  };
  std::mt19937 random(60);
  for (int i = 0; i < 30; ++i) {
    std::string v1 = random_content(random, 0);
    std::string v2 = random_content(random, 1) + "<xsl:copy-of select=\"$v1\"/>" + random_content(random, 1);
    std::string body = "<xsl:variable name=\"v1\">" + v1 + "</xsl:variable><xsl:variable name=\"v2\">" + v2 +
                       "</xsl:variable><r>" + kPaths[random() % (sizeof kPaths / sizeof kPaths[0])] + "</r>";
    expect_as_xsltproc(stylesheet(random() % 4 == 0 ? "html" : "xml", body), body);
  }
}

}  // namespace

namespace {

// From XSLT 2.0 on a temporary tree holds no mark of disabled escaping, so
// its copy is escaped; text written straight to the result still is not
// (the answers of Saxon-HE and the W3C suite's bug-1202).
TEST(FragmentEscaping, TemporaryTreesOfVersionTwoAreEscaped) {
  const std::string sheet =
      "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output omit-xml-declaration=\"yes\"/>"
      "<xsl:variable name=\"t\"><xsl:value-of select=\"'&lt;i/&gt;'\" disable-output-escaping=\"yes\"/>"
      "</xsl:variable>"
      "<xsl:template match=\"/\"><r><a><xsl:value-of select=\"'&lt;b/&gt;'\" disable-output-escaping=\"yes\"/>"
      "</a><c><xsl:copy-of select=\"$t\"/></c></r></xsl:template></xsl:stylesheet>";
  EXPECT_EQ(xslttest::apply_text(sheet, "<d/>"), "<r><a><b/></a><c>&lt;i/&gt;</c></r>");
}

}  // namespace
