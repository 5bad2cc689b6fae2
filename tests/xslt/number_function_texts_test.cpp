// number() from XSLT 2.0 on casts a text as xs:double does: "INF", "-INF"
// and a leading '+' are numbers there. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <vector>

#include "result_table.h"

namespace {

using xslttest::ResultCase;

TEST(NumberFunctionTexts, InfinitiesAndSignsReadAsDoubles) {
  const std::vector<ResultCase> cases = {
      {"infinities", "", "<out><xsl:value-of select=\"number('INF') + 3, number('-INF'), number(' INF ')\"/></out>",
       "<out>INF -INF INF</out>"},
      {"a leading plus", "", "<out><xsl:value-of select=\"number('+2.5'), number('+INF')\"/></out>",
       "<out>2.5 INF</out>"},
      {"still not numbers", "", "<out><xsl:value-of select=\"number('inf'), number('Infinity'), number('++1')\"/></out>",
       "<out>NaN NaN NaN</out>"},
      {"a node's text", "", "<xsl:variable name=\"v\"><v>-INF</v></xsl:variable><out><xsl:value-of select=\"number($v/v)\"/></out>",
       "<out>-INF</out>"},
      {"the context item", "", "<out><xsl:for-each select=\"('+INF', '-INF')\"><xsl:value-of select=\"number()\"/></xsl:for-each></out>",
       "<out>INF-INF</out>"},
      {"one call alone", "", "<out><xsl:value-of select=\"number('-INF')\"/></out>", "<out>-INF</out>"},
  };
  xslttest::expect_result_table(cases);
}

}  // namespace
