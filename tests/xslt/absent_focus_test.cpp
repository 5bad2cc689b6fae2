// Within xsl:on-completion (XSLT 3.0 §7.6) the context item, position and
// size are absent: reading them is XPDY0002, xsl:number without select or
// value is XTTE0990, xsl:copy XTTE0945, key() without its third argument
// XTDE1270; variables and the items they hold are read as anywhere.
// Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"

namespace {

struct Row {
  const char *body;
  const char *expected;
};

constexpr char kSource[] = "<d><i><k>3</k><k>1</k></i><i><k>2</k></i><i/></d>";

// The rows' bodies run in the xsl:on-completion of an iteration over the
// three i elements that gathers their count in $n and themselves in $s.
std::string on_completion(const std::string &body) {
  return xslttest::body_result(
      "<xsl:iterate select='//i'><xsl:param name='n' select='0'/><xsl:param name='s' select='()'/>"
      "<xsl:on-completion>" +
          body +
          "</xsl:on-completion><xsl:next-iteration><xsl:with-param name='n' select='$n + 1'/>"
          "<xsl:with-param name='s' select='($s, .)'/></xsl:next-iteration></xsl:iterate>",
      kSource, "<xsl:key name='k' match='k' use='.'/>");
}

TEST(AbsentFocus, InOnCompletion) {
  const Row rows[] = {
      {"<xsl:value-of select='.'/>", "run error XPDY0002"},
      {"<xsl:value-of select='position()'/>", "run error XPDY0002"},
      {"<xsl:value-of select='last()'/>", "run error XPDY0002"},
      {"<xsl:value-of select='name()'/>", "run error XPDY0002"},
      {"<xsl:value-of select='//k'/>", "run error XPDY0002"},
      {"<xsl:value-of select='current()'/>", "run error XPDY0002"},
      {"<xsl:apply-templates/>", "run error XPDY0002"},
      {"<xsl:copy/>", "run error XTTE0945"},
      {"<xsl:number/>", "run error XTTE0990"},
      {"<xsl:number value='3'/>", "<out>3</out>"},
      {"<e a='{$n}'><xsl:value-of select='$n'/></e>", "<out><e a=\"3\">3</e></out>"},
      {"<xsl:for-each select='1 to $n'><xsl:value-of select='position(), .'/>;</xsl:for-each>",
       "<out>1 1;2 2;3 3;</out>"},
      {"<xsl:copy-of select='$s[2]/k'/>", "<out><k>2</k></out>"},
      {"<xsl:value-of select='count($s[1]/..//k)'/>", "<out>3</out>"},
      {"<xsl:value-of select=\"key('k', '2')\"/>", "run error XTDE1270"},
      {"<xsl:value-of select=\"key('k', '2', $s[1]/..)\"/>", "<out>2</out>"},
      {"<xsl:value-of select=\"id('x')\"/>", "run error XPDY0002"},
      {"<xsl:value-of select='generate-id()'/>", "run error XPDY0002"},
      {"<xsl:value-of select='@a'/>", "run error XPDY0002"},
      {"<xsl:next-match/>", "run error XTDE0560"},
  };
  for (const Row &row : rows) EXPECT_EQ(on_completion(row.body), row.expected) << row.body;
  // The select attribute of xsl:on-completion is read with the same absent focus.
  EXPECT_EQ(xslttest::body_result("<xsl:iterate select='//i'><xsl:on-completion select='.'/></xsl:iterate>", kSource),
            "run error XPDY0002");
  EXPECT_EQ(
      xslttest::body_result("<xsl:iterate select='//i'><xsl:on-completion select='count(//k)'/></xsl:iterate>", kSource),
      "run error XPDY0002");
}

}  // namespace
