// XPath 1.0 compatibility mode inside a 2.0 or later stylesheet: an
// instruction under [xsl:]version="1.0" computes arithmetic in xs:double
// from number() of the first item of each operand; outside it the same
// expressions are type errors or keep their exact types.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

std::string run(const std::string &template_attributes, const std::string &select) {
  std::string text =
      "<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='3.0' "
      "xmlns:xs='http://www.w3.org/2001/XMLSchema' exclude-result-prefixes='xs'>"
      "<xsl:template match='/'" +
      template_attributes + "><o><xsl:value-of select=\"" + select + "\"/></o></xsl:template></xsl:stylesheet>";
  std::string whole = xslttest::stylesheet_outcome(text, "<doc><s>4</s><s>7</s></doc>", "compile ", "run ");
  return xslttest::outcome_element(whole, "o");
}

TEST(CompatibilityMode, ArithmeticUnderVersionOne) {
  struct Row {
    const char *select;
    const char *compatible;  // under version="1.0"
    const char *modern;      // under the stylesheet's 3.0
  } rows[] = {
      {"3 + '2'", "<o>5</o>", "run XPTY0004"},
      {"/doc/s + 1", "<o>5</o>", "run XPTY0004"},
      {"(/doc/s, 'x') * 2", "<o>8</o>", "run XPTY0004"},
      {"1 div 0 = xs:double('INF')", "<o>true</o>", "run FOAR0001"},
      {"(6 div 3) instance of xs:double", "<o>true</o>", "<o>false</o>"},
      // idiv answers an xs:integer even on doubles (op:numeric-integer-divide),
      // as Saxon-HE does under version="1.0".
      {"(6 idiv 4) instance of xs:integer", "<o>true</o>", "<o>true</o>"},
      {"(6 idiv 4) instance of xs:double", "<o>false</o>", "<o>false</o>"},
      {"-'3' + 1", "<o>-2</o>", "run XPTY0004"},
      {"() + 1", "<o>NaN</o>", "<o/>"},
      {"string(xs:double('INF'))", "<o>INF</o>", "<o>INF</o>"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(run(" version='1.0'", row.select), row.compatible) << row.select;
    EXPECT_EQ(run("", row.select), row.modern) << row.select;
  }
}

}  // namespace
