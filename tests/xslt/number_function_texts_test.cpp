// number() from XSLT 2.0 on casts a text as xs:double does: "INF", "-INF"
// and a leading '+' are numbers there. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <vector>

#include "result_table.h"

namespace {

using xslttest::ResultCase;

TEST(NumberFunctionTexts, InfinitiesReadAsDoubles) {
  const std::vector<ResultCase> cases = {
      {"infinities", "", "<out><xsl:value-of select=\"number('INF') + 3, number('-INF'), number(' INF '), number(xs:anyURI('INF'))\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/></out>",
       "<out>INF -INF INF NaN</out>"},
      {"still not numbers", "", "<out><xsl:value-of select=\"number('inf'), number('Infinity'), number('+-INF')\"/></out>",
       "<out>NaN NaN NaN</out>"},
      {"a node's text", "", "<xsl:variable name=\"v\"><v>-INF</v></xsl:variable><out><xsl:value-of select=\"number($v/v)\"/></out>",
       "<out>-INF</out>"},
      {"the context item", "", "<out><xsl:for-each select=\"('INF', ' -INF ')\"><xsl:value-of select=\"number()\"/></xsl:for-each></out>",
       "<out>INF-INF</out>"},
      {"one call alone", "", "<out><xsl:value-of select=\"number('-INF')\"/></out>", "<out>-INF</out>"},
  };
  xslttest::expect_result_table(cases);
}

}  // namespace
