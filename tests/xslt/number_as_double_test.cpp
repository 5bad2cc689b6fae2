// number() from XPath 2.0 on reads a text as the cast to xs:double does:
// "INF", "-INF", "NaN" and a leading '+' are numbers, white space around is
// dropped, anything else is NaN. An XSLT 1.0 stylesheet keeps the XPath 1.0
// reading, where those texts are NaN.
#include <gtest/gtest.h>

#include <string>

#include "out_case_table.h"
#include "transform_helpers.h"

namespace {

TEST(NumberAsDouble, TextsReadAsTheCastToDouble) {
  const xslttest::OutCase cases[] = {
      {"<xsl:value-of select=\"number('INF') + 3, number(' -INF '), number('NaN'), number('+1'), number('abc')\"/>",
       "INF -INF NaN 1 NaN"},
      {"<xsl:value-of select=\"number(''), number(' 12 '), number('.5'), number('1e3')\"/>", "NaN 12 0.5 1000"},
      {"<xsl:value-of select=\"for $s in ('INF', '+2') return number($s), number(/doc/@v)\"/>", "INF 2 -INF"},
      {"<xsl:for-each select=\"/doc/@v\"><xsl:value-of select=\"number()\"/></xsl:for-each>", "-INF"},
  };
  xslttest::expect_out_cases(cases, std::size(cases), "<doc v=' -INF'/>");
}

TEST(NumberAsDouble, XsltOneKeepsTheXPathOneReading) {
  auto result = xslttest::run_templates(
      "<xsl:template match='/'><out><xsl:value-of select=\"concat(number('INF'), ' ', number('+1'), ' ', number(' 7 '))\"/>"
      "</out></xsl:template>");
  ASSERT_TRUE(result.has_value());
  EXPECT_NE(result->find("<out>NaN NaN 7</out>"), std::string::npos) << *result;
}

}  // namespace
