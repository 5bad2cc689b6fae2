// Untyped values in XSLT 2.0 and later follow XPath 2.0's rules: met by a
// boolean they are cast to xs:boolean, by a number to xs:double, and an
// argument for an xs:numeric, xs:double or xs:boolean parameter is cast to
// that type, FORG0001 where the text is none of it. XSLT 1.0 stylesheets
// and version="1.0" regions keep XPath 1.0's comparisons.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"
#include "suite_case_check.h"

namespace {

TEST(UntypedOperandRules, SuiteStyleCases) {
  for (const char *name : {"untyped-rules-20", "untyped-rules-10"})
    EXPECT_EQ(xslttest::suite_case_differences(name), "") << name;
}

std::string run(const char *version, const std::string &select) {
  const std::string functions =
      std::string(version) == "1.0"
          ? ""
          : "<xsl:function name='f:twice' as='xs:numeric'><xsl:param name='n' as='xs:numeric'/>"
            "<xsl:sequence select='$n * 2'/></xsl:function>"
            "<xsl:function name='f:yes' as='xs:boolean'><xsl:param name='b' as='xs:boolean'/>"
            "<xsl:sequence select='$b'/></xsl:function>";
  std::string text = std::string("<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='") +
                     version +
                     "' xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:f='urn:f' exclude-result-prefixes='xs f'>" +
                     functions + "<xsl:template match='/'><o><xsl:value-of select=\"" + select +
                     "\"/></o></xsl:template></xsl:stylesheet>";
  std::string whole = xslttest::stylesheet_outcome(text, "<doc><s>beta</s><n>7</n><b>1</b></doc>", "compile ", "run ");
  return xslttest::outcome_element(whole, "o");
}

TEST(UntypedOperandRules, FailedCastsRaiseForg0001) {
  struct Row {
    const char *select;
    const char *answer;
  } rows[] = {
      {"/doc/s = false()", "run FORG0001"},
      {"/doc/s = 1", "run FORG0001"},
      {"f:twice(/doc/s)", "run FORG0001"},
      {"f:yes(/doc/s)", "run FORG0001"},
      {"f:twice(/doc/n)", "<o>14</o>"},
      {"f:twice(/doc/n) instance of xs:double", "<o>true</o>"},
      {"f:yes(/doc/b)", "<o>true</o>"},
      {"/doc/b = true()", "<o>true</o>"},
      {"/doc/s = 'beta'", "<o>true</o>"},
  };
  for (const Row &row : rows) EXPECT_EQ(run("2.0", row.select), row.answer) << row.select;
  // XSLT 1.0: the node set's boolean value, numbers by number().
  EXPECT_EQ(run("1.0", "/doc/s = false()"), "<o>false</o>");
  EXPECT_EQ(run("1.0", "/doc/s = 1"), "<o>false</o>");
}

}  // namespace
