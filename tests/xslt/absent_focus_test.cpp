// Where a stylesheet's expression has no focus (XSLT 3.0 §3.13.1, §10.4.2):
// a use-when condition, on any element and also inside xsl:fallback, and
// an xsl:evaluate without context-item (or with one that is empty). What
// reads the focus there fails with XPDY0002; what does not is unaffected.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"
#include "tests/xslt/transform_helpers.h"

namespace {

struct Row {
  const char *label;
  const char *body;      // the content of the template matching "/"
  const char *expected;  // the <r> element, or "ERR " and the error code
};

constexpr Row kRows[] = {
    // use-when: evaluated before anything runs, with no context item.
    {"use-when reading the context item", "<xsl:value-of select='1' use-when='. = 1'/>", "ERR XPDY0002"},
    {"use-when with a path", "<xsl:value-of select='1' use-when='exists(doc)'/>", "ERR XPDY0002"},
    {"use-when with position()", "<xsl:value-of select='1' use-when='position() = 1'/>", "ERR XPDY0002"},
    {"use-when from the root", "<xsl:value-of select='1' use-when='exists(/)'/>", "ERR XPDY0002"},
    {"use-when on a literal element", "<e xsl:use-when='name() = \"x\"'/>", "ERR XPDY0002"},
    {"use-when inside xsl:fallback",
     "<xsl:value-of select='1'><xsl:fallback use-when='doc'>f</xsl:fallback></xsl:value-of>", "ERR XPDY0002"},
    {"use-when on a literal element inside xsl:fallback",
     "<xsl:value-of select='1'><xsl:fallback><e xsl:use-when='doc'/></xsl:fallback></xsl:value-of>",
     "ERR XPDY0002"},
    {"use-when not reading the focus", "<xsl:value-of select='1' use-when='count((1, 2)[. = 2]) = 1'/>", "<r>1</r>"},
    {"use-when whose focus-reading branch is not taken", "<xsl:value-of select='1' use-when='true() or .'/>",
     "<r>1</r>"},
    // xsl:evaluate: the focus is the context-item's value, absent without it.
    {"evaluate without context-item", "<xsl:evaluate xpath=\"'.'\"/>", "ERR XPDY0002"},
    {"evaluate of an attribute step", "<xsl:evaluate xpath=\"'@n'\"/>", "ERR XPDY0002"},
    {"evaluate of position()", "<xsl:evaluate xpath=\"'fn:position()'\"/>", "ERR XPDY0002"},
    {"evaluate of last()", "<xsl:evaluate xpath=\"'last()'\"/>", "ERR XPDY0002"},
    {"evaluate of a path from the root", "<xsl:evaluate xpath=\"'/doc/@n/string()'\"/>", "ERR XPDY0002"},
    {"evaluate of local-name()", "<xsl:evaluate xpath=\"'local-name()'\"/>", "ERR XPDY0002"},
    {"evaluate with an empty context-item", "<xsl:evaluate xpath=\"'@n'\" context-item='()'/>", "ERR XPDY0002"},
    {"evaluate with a context-item path that selects nothing",
     "<xsl:evaluate xpath=\"'@n'\" context-item='/doc/none'/>", "ERR XPDY0002"},
    {"evaluate with a context item", "<xsl:evaluate xpath=\"'@n/string()'\" context-item='/doc'/>", "<r>7</r>"},
    {"evaluate needing no focus", "<xsl:evaluate xpath=\"'(1, 2)[. = 2] * 3'\"/>", "<r>6</r>"},
    {"the focus comes back after evaluate",
     "<xsl:evaluate xpath=\"'1'\"/><xsl:value-of select='doc/@n'/>", "<r>17</r>"},
};

std::string outcome(const Row &row) {
  const std::string text = xslttest::stylesheet(std::string("<xsl:template match='/'><r>") + row.body +
                                                    "</r></xsl:template>",
                                                "3.0");
  return xslttest::outcome_element(xslttest::stylesheet_outcome(text, "<doc n='7'/>", "ERR ", "ERR "), "r");
}

TEST(AbsentFocus, UseWhenAndEvaluateWithoutAContextItem) {
  for (const Row &row : kRows) EXPECT_EQ(outcome(row), row.expected) << row.label;
}

}  // namespace
