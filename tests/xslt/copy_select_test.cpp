// xsl:copy with a select attribute (XSLT 3.0 §11.9.1): the one item it
// selects is copied as the context item would be, the content evaluated
// with that item as the focus and no current template rule. Each expected
// text is Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"
#include "transform_run.h"

namespace {

struct Case {
  const char *body;  // inside <out> of the template for "/"
  const char *expected;
};

constexpr Case kCases[] = {
    // A shallow copy whose content sees the selected element at position 1.
    {"<xsl:copy select=\"r/c[1]\"><xsl:attribute name=\"k\" select=\"position()\"/><xsl:value-of select=\"name()\"/>"
     "</xsl:copy>",
     "<out><c k=\"1\">c</c></out>"},
    // The content reads the selected element's own attributes.
    {"<xsl:copy select=\"r/c[2]\"><d n=\"{@n}\"/></xsl:copy>", "<out><c><d n=\"2\"/></c></out>"},
    {"<xsl:copy select=\"r/nothing\">x</xsl:copy>", "<out/>"},             // nothing selected: nothing made
    {"<xsl:copy select=\"r/c[2]/@n\"/>", "<out n=\"2\"/>"},                // an attribute
    {"<xsl:copy select=\"1 + 1\"/>", "<out>2</out>"},                     // an atomic value
    {"<xsl:copy select=\"r/c\"/>", "ERR XTTE3180"},                       // more than one item
    {"<xsl:copy select=\"r/c\"><d/></xsl:copy>", "ERR XTTE3180"},          // more than one, with content
    {"<xsl:apply-templates select=\"r/i\"/>", "ERR XTDE0560"},           // next-match inside: no current rule
};

TEST(CopySelect, CopiesTheSelectedItemWithItsOwnFocus) {
  for (const Case &c : kCases) {
    std::string text = xslttest::stylesheet(
        "<xsl:template match=\"i\" priority=\"1\"/>"
        "<xsl:template match=\"i\" priority=\"2\"><xsl:copy select=\"..\"><xsl:next-match/></xsl:copy></xsl:template>"
        "<xsl:template match=\"/\"><out>" + std::string(c.body) + "</out></xsl:template>",
        "3.0");
    std::string outcome = xslttest::stylesheet_outcome(text, "<r><c n=\"1\"/><i/><c n=\"2\"/></r>");
    EXPECT_EQ(xslttest::outcome_element(outcome, "out"), c.expected) << c.body;
  }
}

}  // namespace
