// xsl:next-match and xsl:apply-imports that find no template run the
// mode's built-in rule, as apply-templates does: its on-no-match (copying
// or skipping the element) rather than the classic rule, and shallow-skip
// hands every child, text and comments too, to its template. Expected
// outputs were taken from Saxon-HE on the same stylesheets.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

struct Case {
  const char *on_no_match;
  const char *expected;
};

TEST(BuiltinRuleFallbacks, NextMatchAndApplyImportsUseTheModesRule) {
  const Case cases[] = {
      {"shallow-copy", "<out><t><tag a=\"1\">[x]<b>[y]</b><!--c--></tag></t></out>"},
      {"shallow-skip", "<out><t>[x][y]</t></out>"},
      {"deep-skip", "<out><t/></out>"},
      {"text-only-copy", "<out><t>[x][y]</t></out>"},
  };
  for (const Case &c : cases) {
    for (const char *instruction : {"xsl:next-match", "xsl:apply-imports"}) {
      const std::string stylesheet =
          std::string("<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='3.0' "
                      "expand-text='1'><xsl:mode on-no-match='") +
          c.on_no_match +
          "'/><xsl:template match='doc'><out><xsl:apply-templates/></out></xsl:template>"
          "<xsl:template match='tag'><t><" +
          instruction +
          "/></t></xsl:template><xsl:template match='text()'>[{.}]</xsl:template></xsl:stylesheet>";
      EXPECT_EQ(xslttest::outcome_element(
                    xslttest::stylesheet_outcome(stylesheet, "<doc><tag a='1'>x<b>y</b><!--c--></tag></doc>"),
                    "out"),
                c.expected)
          << c.on_no_match << " " << instruction;
    }
  }
}

TEST(BuiltinRuleFallbacks, ShallowSkipVisitsEveryChild) {
  const std::string stylesheet =
      "<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='3.0' expand-text='1'>"
      "<xsl:mode on-no-match='shallow-skip'/>"
      "<xsl:template match='doc'><out><xsl:apply-templates/></out></xsl:template>"
      "<xsl:template match='text()'>[{.}]</xsl:template>"
      "<xsl:template match='comment()'>({.})</xsl:template></xsl:stylesheet>";
  EXPECT_EQ(xslttest::outcome_element(
                xslttest::stylesheet_outcome(stylesheet, "<doc><tag>x<b>y</b><!--c-->z</tag></doc>"), "out"),
            "<out>[x][y](c)[z]</out>");
}

}  // namespace
