// xsl:copy with a select attribute (XSLT 3.0 §11.9.1): a shallow copy of
// the one item selected, its content run with that item as the context
// item; nothing for an empty selection; several items are XTTE3180.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

constexpr const char *kSource = "<doc><a x=\"1\"><b/></a><a x=\"2\"/></doc>";

TEST(CopySelect, ShallowCopyOfTheOneSelectedItem) {
  const struct {
    const char *body;
    const char *expected;  // the <out> element, or ERR and the code
  } cases[] = {
      {"<xsl:copy select=\"doc/a[1]\"><c n=\"{@x}\"/></xsl:copy>", "<out><a><c n=\"1\"/></a></out>"},
      {"<xsl:copy select=\"doc/a[1]/@x\"/>", "<out x=\"1\"/>"},
      {"<xsl:copy select=\"doc/none\"><c/></xsl:copy>", "<out/>"},
      {"<xsl:copy select=\"doc/a\"><c/></xsl:copy>", "ERR XTTE3180"},
  };
  for (const auto &c : cases) {
    std::string sheet = std::string("<xsl:template match=\"/\"><out>") + c.body + "</out></xsl:template>";
    std::string outcome = xslttest::stylesheet_outcome(xslttest::stylesheet(sheet, "3.0"), kSource);
    EXPECT_EQ(xslttest::outcome_element(outcome, "out"), c.expected) << c.body;
  }
}

}  // namespace
