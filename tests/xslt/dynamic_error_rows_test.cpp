// Dynamic errors of XPath 2.0 and later in a 3.0 stylesheet, and the same
// expressions where they are no error: an untyped value compared with a
// number is cast to xs:double (FORG0001 when it reads as none), a
// predicate and the operands of `and` and `or` need an effective boolean
// value (FORG0006 for a map, an array, a function or several atomic
// values), and two xsl:result-document instructions may not write one URI
// (XTDE1490). Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"
#include "peer_process.h"
#include "transform_helpers.h"

namespace {

struct Row {
  const char *body;
  const char *expected;
};

constexpr char kSource[] = "<d><a>A</a><a/><n>2</n><n>NaN</n><n> 1e1 </n></d>";

TEST(DynamicErrorRows, Table) {
  const Row rows[] = {
      {"<xsl:value-of select='//a = 1'/>", "run error FORG0001"},
      {"<xsl:value-of select='1 != //a'/>", "run error FORG0001"},
      {"<xsl:value-of select='//a &lt; 1'/>", "run error FORG0001"},
      {"<xsl:value-of select='//n = 10'/>", "<out>true</out>"},
      {"<xsl:value-of select='//n = 3'/>", "<out>false</out>"},
      {"<xsl:value-of select='//a = \"A\"'/>", "<out>true</out>"},
      {"<xsl:value-of select='//a[. = 1]' version='1.0'/>", "<out/>"},
      {"<xsl:value-of select='(1, 2)[map{}]'/>", "run error FORG0006"},
      {"<xsl:value-of select='(1, 2)[[1]]'/>", "run error FORG0006"},
      {"<xsl:value-of select='//n[(1, 2)]'/>", "run error FORG0006"},
      {"<xsl:value-of select='//n[true()][1]'/>", "<out>2</out>"},
      {"<xsl:value-of select='map{} and true()'/>", "run error FORG0006"},
      {"<xsl:value-of select='false() or [1]'/>", "run error FORG0006"},
      {"<xsl:value-of select='false() and [1]'/>", "<out>false</out>"},
      {"<xsl:value-of select='//n and \"x\"'/>", "<out>true</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, kSource), row.expected) << row.body;
}

// The first result is written and stays; the second one for the same URI
// (the same href, or a file: URI naming that path) fails the run.
TEST(DynamicErrorRows, TwoResultsForOneUriFail) {
  xslttest::ScratchDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string href = dir.path() + "/one.xml";
  for (const std::string &second : {href, "file://" + href}) {
    const std::string body = "<xsl:result-document href='" + href + "'><x/></xsl:result-document>" +
                             "<xsl:result-document href='" + second + "'><y/></xsl:result-document>";
    EXPECT_EQ(xslttest::body_result(body, kSource), "run error XTDE1490") << second;
    EXPECT_NE(xslttest::read_text_file(href).find("<x/>"), std::string::npos);
  }
  const std::string apart = "<xsl:result-document href='" + href + "'><x/></xsl:result-document>" +
                            "<xsl:result-document href='" + dir.path() + "/two.xml'><y/></xsl:result-document>";
  EXPECT_EQ(xslttest::body_result(apart, kSource), "<out/>");
}

}  // namespace
