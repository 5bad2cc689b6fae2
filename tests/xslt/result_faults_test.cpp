// Small stylesheets whose results once went wrong: output lost or mangled,
// names in the wrong namespace, keys and comparisons of the wrong kind.
// Version 1.0 cases are checked against xsltproc as well; every result must
// parse again with a namespace-aware parser (xmllint).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_run.h"
#include "xsltproc_oracle.h"

namespace {

using namespace xslttest;

struct ResultCase {
  const char *label;
  const char *version;
  const char *attributes;  // extra attributes of xsl:stylesheet
  const char *declarations;
  const char *source;
  const char *expected;  // the result without its XML declaration
};

constexpr const char *kItems = "<doc><item a=\"1\">x</item><item xmlns:z=\"urn:z\" z:b=\"2\">y</item></doc>";
constexpr const char *kNested = "<doc xmlns:z=\"urn:z\"><item z:b=\"2\"><z:in z:c=\"3\"/></item></doc>";

const std::vector<ResultCase> &cases() {
  static const std::vector<ResultCase> table = {
      // Output made only in templates reached by name.
      {"named template copies and builds", "1.0", "",
       "<xsl:template match=\"/\"><r><xsl:call-template name=\"G\"/></r></xsl:template>"
       "<xsl:template name=\"G\"><xsl:attribute name=\"q\">v</xsl:attribute><xsl:copy-of select=\"//item\"/>"
       "<xsl:element name=\"e\">t</xsl:element></xsl:template>",
       kItems, "<r q=\"v\"><item a=\"1\">x</item><item xmlns:z=\"urn:z\" z:b=\"2\">y</item><e>t</e></r>"},
      {"named template copies the context", "1.0", "",
       "<xsl:template match=\"/\"><r><xsl:apply-templates select=\"//item\"/></r></xsl:template>"
       "<xsl:template match=\"item\"><xsl:call-template name=\"c\"/></xsl:template>"
       "<xsl:template name=\"c\"><xsl:copy><xsl:value-of select=\".\"/></xsl:copy></xsl:template>",
       kItems, "<r><item>x</item><item xmlns:z=\"urn:z\">y</item></r>"},
      // Copied attributes bring their namespace with them.
      {"attributes copied from an inner element", "1.0", "",
       "<xsl:template match=\"/\"><r><e><xsl:copy-of select=\"//@*\"/></e>"
       "<xsl:for-each select=\"//@*\"><f><xsl:copy/></f></xsl:for-each></r></xsl:template>",
       kNested,
       "<r><e xmlns:z=\"urn:z\" z:b=\"2\" z:c=\"3\"/><f xmlns:z=\"urn:z\" z:b=\"2\"/><f xmlns:z=\"urn:z\" z:c=\"3\"/></r>"},
      // An empty namespace puts the name in no namespace, without prefix.
      {"empty namespace attribute", "1.0", "xmlns:b=\"urn:b\"",
       "<xsl:template match=\"/\"><r xmlns=\"urn:d\"><xsl:element name=\"b:x\" namespace=\"\">"
       "<xsl:attribute name=\"b:y\" namespace=\"{''}\">1</xsl:attribute>"
       "<xsl:attribute name=\"c:z\" namespace=\"\">2</xsl:attribute></xsl:element>"
       "<xsl:element name=\"q\" namespace=\"{''}\"/></r></xsl:template>",
       "<doc/>", "<r xmlns=\"urn:d\" xmlns:b=\"urn:b\"><x xmlns=\"\" y=\"1\" z=\"2\"/><q xmlns=\"\"/></r>"},
      // Sequence functions over nodes of a temporary tree keep the nodes.
      {"reverse over a temporary tree", "2.0", "",
       "<xsl:template match=\"/\"><xsl:variable name=\"v\"><a>1</a><b>2</b><c>3</c></xsl:variable>"
       "<r><xsl:copy-of select=\"reverse($v/*)\"/>|<xsl:value-of select=\"reverse($v/*)\"/>|"
       "<xsl:copy-of select=\"subsequence($v/*, 2)\"/>|<xsl:copy-of select=\"remove($v/*, 1)\"/>|"
       "<xsl:copy-of select=\"insert-before($v/*, 2, $v/c)\"/>|<xsl:value-of select=\"distinct-values($v/*)\"/></r></xsl:template>",
       "<doc/>",
       "<r><c>3</c><b>2</b><a>1</a>|3 2 1|<b>2</b><c>3</c>|<b>2</b><c>3</c>|<a>1</a><c>3</c><b>2</b><c>3</c>|1 2 3</r>"},
      // Sort keys see the unsorted sequence as their context.
      {"sort by position", "1.0", "",
       "<xsl:template match=\"/\"><r><xsl:for-each select=\"//item\">"
       "<xsl:sort select=\"position()\" data-type=\"number\" order=\"descending\"/><xsl:value-of select=\".\"/>"
       "</xsl:for-each>|<xsl:apply-templates select=\"//item\">"
       "<xsl:sort select=\"last() - position()\" data-type=\"number\"/></xsl:apply-templates></r></xsl:template>"
       "<xsl:template match=\"item\"><xsl:value-of select=\".\"/><xsl:value-of select=\"position()\"/></xsl:template>",
       kItems, "<r>yx|y1x2</r>"},
      // Attribute value templates join every item from version 2.0 on.
      {"attribute value template of a sequence", "2.0", "",
       "<xsl:template match=\"/\"><r><xsl:for-each select=\"//item[1]\">"
       "<x v=\"{@*} {../item/@*}\" w=\"{.., 'a', 1 to 3}\"/></xsl:for-each></r></xsl:template>",
       "<doc><item a=\"1\" b=\"2\" c=\"3\">x</item><item b=\"4\">y</item></doc>",
       "<r><x v=\"1 2 3 1 2 3 4\" w=\"xy a 1 2 3\"/></r>"},
      {"attribute value template in version 1.0", "1.0", "",
       "<xsl:template match=\"/\"><r><xsl:for-each select=\"//item[1]\"><x v=\"{../item/@*}\"/></xsl:for-each></r>"
       "</xsl:template>",
       "<doc><item a=\"1\" b=\"2\">x</item><item b=\"4\">y</item></doc>", "<r><x v=\"1\"/></r>"},
      // Value comparisons of strings compare strings.
      {"value comparisons of strings", "2.0", "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"",
       "<xsl:template match=\"/\"><r><xsl:value-of select=\"'20' lt '180.3', '1' ge '1.0', '1' eq '1.0', "
       "'10' gt '9', '10' ne '10.0', 'abc' le 'abd', //item[1]/@a lt //item[2]/@b, 2 lt 10, "
       "xs:untypedAtomic('10') lt xs:untypedAtomic('9')\"/></r></xsl:template>",
       "<doc><item a=\"10\"/><item b=\"9\"/></doc>",
       "<r xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">false false false false true true true true true</r>"},
      // Instructions that make text take a select as well.
      {"select on attribute, comment and instruction", "2.0", "",
       "<xsl:template match=\"/\"><r><xsl:attribute name=\"a\" select=\"1 to 3\"/>"
       "<xsl:comment select=\"'c', 2\"/><xsl:processing-instruction name=\"p\" select=\"//@a\"/></r>"
       "</xsl:template>",
       "<doc a=\"1\"/>", "<r a=\"1 2 3\"><!--c 2--><?p 1?></r>"},
      // xsl:namespace: a computed name, and no second binding of a prefix.
      {"namespace nodes", "2.0", "",
       "<xsl:variable name=\"n\" select=\"'q'\"/><xsl:template match=\"/\"><r><g>"
       "<xsl:namespace name=\"{$n}\">urn:q</xsl:namespace><xsl:namespace name=\"q\">urn:q</xsl:namespace></g>"
       "<p:h xmlns:p=\"urn:p\"><xsl:namespace name=\"p\" select=\"'urn:p'\"/></p:h>"
       "<p:i xmlns:p=\"urn:p\"><xsl:namespace name=\"\">urn:d</xsl:namespace></p:i></r></xsl:template>",
       "<doc/>",
       "<r><g xmlns:q=\"urn:q\"/><p:h xmlns:p=\"urn:p\"/><p:i xmlns:p=\"urn:p\" xmlns=\"urn:d\"/></r>"},
      // A namespace alias for the default namespace declares the result prefix.
      {"alias of no namespace to a prefix", "2.0", "xmlns:out=\"urn:out\"",
       "<xsl:namespace-alias stylesheet-prefix=\"#default\" result-prefix=\"out\"/>"
       "<xsl:template match=\"/\"><stylesheet proc=\"bah\">boo</stylesheet></xsl:template>",
       "<doc/>", "<out:stylesheet xmlns:out=\"urn:out\" proc=\"bah\">boo</out:stylesheet>"},
      // The html method writes no end tag for empty elements.
      {"html empty elements", "1.0", "",
       "<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><body><table><col/><colgroup><col></col>"
       "</colgroup></table><br/><hr/><img src=\"a\"/><input/><xsl:element name=\"br\"/><xsl:copy-of select=\"//t/*\"/>"
       "</body></html></xsl:template>",
       "<t><br/><col/><hr></hr></t>",
       "<html><body>\n<table>\n<col>\n<colgroup><col></colgroup>\n</table>\n<br><hr>\n<img src=\"a\"><input><br><br><col>\n"
       "<hr>\n</body></html>\n"},
  };
  return table;
}

// Drops the XML declaration, which names the encoding UTF-8 from XSLT 2.0
// on and none in xsltproc's output.
std::string without_declaration(const std::string &result) {
  size_t end = result.rfind("<?xml ", 0) == 0 ? result.find("?>") : std::string::npos;
  if (end != std::string::npos) end += result.compare(end, 3, "?>\n") == 0 ? 3 : 2;
  std::string text = end != std::string::npos ? result.substr(end) : result;
  while (!text.empty() && text.back() == '\n' && text.find("<html") != 0) text.pop_back();
  return text;
}

std::string stylesheet_of(const ResultCase &c) { return stylesheet(c.declarations, c.version, c.attributes); }

TEST(ResultFaults, EachStylesheetGivesTheExpectedResult) {
  for (const ResultCase &c : cases()) {
    std::string result = apply_text(stylesheet_of(c), c.source);
    EXPECT_EQ(without_declaration(result), c.expected) << c.label;
  }
}

TEST(ResultFaults, VersionOneResultsMatchXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  ScratchFolder folder;
  for (const ResultCase &c : cases()) {
    if (std::string(c.version) != "1.0") continue;
    std::string sheet = folder.write("s.xsl", stylesheet_of(c));
    std::string source = folder.write("d.xml", c.source);
    EXPECT_EQ(without_declaration(xsltproc_result(sheet, source)), c.expected) << c.label;
  }
}

// Every XML result of the table parses with libxml2, namespaces checked.
TEST(ResultFaults, XmlResultsParseWithNamespaces) {
  if (access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  ScratchFolder folder;
  for (const ResultCase &c : cases()) {
    if (std::string(c.declarations).find("method=\"html\"") != std::string::npos) continue;
    std::string result = apply_text(stylesheet_of(c), c.source);
    std::string path = folder.write("out.xml", result);
    int status = 0;
    std::string errors = command_output("/usr/bin/xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << c.label << ": " << errors << "\n" << result;
  }
}

}  // namespace
