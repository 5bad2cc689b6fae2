// An instruction that takes its value from a select attribute or from its
// content may not have both (XSLT 3.0): each has its own static error,
// raised at compile time with the element's line. xsl:fallback stands
// beside select in xsl:sequence, xsl:on-empty, xsl:on-non-empty,
// xsl:break and xsl:on-completion; xsl:catch in xsl:try; xsl:sort in
// xsl:perform-sort. White space is no content. Codes checked against
// Saxon-HE.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"
#include "quorvel.h"
#include "xslt_fixture.h"

namespace {

struct Row {
  const char *body;
  const char *expected;
};

constexpr char kSource[] = "<d><i>2</i><i>1</i></d>";

TEST(SelectOrContent, BothAreStaticErrors) {
  const Row rows[] = {
      {"<xsl:sequence select='1'><e/></xsl:sequence>", "error XTSE3185"},
      {"<xsl:sequence select='1'>x</xsl:sequence>", "error XTSE3185"},
      {"<xsl:sequence select='1'/><xsl:on-empty select='1'>x</xsl:on-empty>", "error XTSE3185"},
      {"<xsl:sequence select='1'/><xsl:on-non-empty select='1'><e/></xsl:on-non-empty>", "error XTSE3185"},
      {"<xsl:value-of select='1'>x</xsl:value-of>", "error XTSE0870"},
      {"<xsl:value-of select='1'><xsl:fallback/></xsl:value-of>", "error XTSE0870"},
      {"<xsl:attribute name='a' select='1'>x</xsl:attribute>", "error XTSE0840"},
      {"<xsl:namespace name='a' select=\"'u'\">x</xsl:namespace>", "error XTSE0910"},
      {"<xsl:comment select='1'><![CDATA[x]]></xsl:comment>", "error XTSE0940"},
      {"<xsl:processing-instruction name='a' select='1'>x</xsl:processing-instruction>", "error XTSE0880"},
      {"<xsl:try select='1'><e/><xsl:catch/></xsl:try>", "error XTSE3140"},
      {"<xsl:try select='1'><xsl:catch select='2'>x</xsl:catch></xsl:try>", "error XTSE3150"},
      {"<xsl:for-each select='//i'><xsl:sort select='.'>x</xsl:sort>y</xsl:for-each>", "error XTSE1015"},
      {"<xsl:perform-sort select='//i'><xsl:sort select='.'/><e/></xsl:perform-sort>", "error XTSE1040"},
      {"<xsl:iterate select='//i'><xsl:on-completion select='1'>x</xsl:on-completion></xsl:iterate>",
       "error XTSE3125"},
      {"<xsl:iterate select='//i'><xsl:break select='1'><e/></xsl:break></xsl:iterate>", "error XTSE3125"},
      {"<xsl:map><xsl:map-entry key='1' select='2'>x</xsl:map-entry></xsl:map>", "error XTSE3280"},
      {"<xsl:merge><xsl:merge-source select='//i'><xsl:merge-key select='.'>x</xsl:merge-key></xsl:merge-source>"
       "<xsl:merge-action/></xsl:merge>",
       "error XTSE3200"},
      {"<xsl:variable name='v' select='1'>x</xsl:variable>", "error XTSE0620"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, kSource), row.expected) << row.body;
}

TEST(SelectOrContent, AdmittedChildrenAndWhiteSpaceStandBesideSelect) {
  const Row rows[] = {
      {"<xsl:sequence select='1'><xsl:fallback/></xsl:sequence>", "<out>1</out>"},
      {"<xsl:value-of select='1'> </xsl:value-of>", "<out>1</out>"},
      {"<xsl:comment select='1'>\n  </xsl:comment>", "<out><!--1--></out>"},
      {"<xsl:perform-sort select='//i'><xsl:sort select='.'/><xsl:fallback/></xsl:perform-sort>",
       "<out><i>1</i><i>2</i></out>"},
      {"<xsl:iterate select='//i'><xsl:on-completion select='9'><xsl:fallback/></xsl:on-completion></xsl:iterate>",
       "<out>9</out>"},
      // Instructions that take both: the select's value, then the content.
      {"<xsl:copy select='//i[1]'>x</xsl:copy>", "<out><i>x</i></out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, kSource), row.expected) << row.body;
}

// xsl:try and xsl:catch with select give its value (XSLT 3.0 §8.3).
TEST(SelectOrContent, TryAndCatchTakeSelect) {
  const Row rows[] = {
      {"<xsl:try select='1'><xsl:catch select='2'/></xsl:try>", "<out>1</out>"},
      {"<xsl:try select='1 div 0'><xsl:catch select='2'/></xsl:try>", "<out>2</out>"},
      {"<xsl:try select='1 div 0'><xsl:catch>3</xsl:catch></xsl:try>", "<out>3</out>"},
      {"<xsl:try select='1'><xsl:catch/><xsl:fallback/></xsl:try>", "<out>1</out>"},
      {"<xsl:try><xsl:value-of select='1 div 0'/><xsl:catch select='4'/></xsl:try>", "<out>4</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, kSource), row.expected) << row.body;
}

// The message names the element's line in its module.
TEST(SelectOrContent, TheErrorNamesTheLine) {
  const std::string text =
      "<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='3.0'>\n"
      "<xsl:template match='/'>\n"
      "  <out>\n"
      "    <xsl:sequence select='1'><e/></xsl:sequence>\n"
      "  </out>\n"
      "</xsl:template>\n"
      "</xsl:stylesheet>";
  xslttest::XsltPtr xslt = xslttest::parse(text);
  EXPECT_FALSE(xslt);
  const std::string message = quorvel_last_error() ? quorvel_last_error() : "";
  EXPECT_EQ(message.rfind("XTSE3185: line 4:", 0), 0u) << message;
}

}  // namespace
