// Static rules of xsl:decimal-format: a character property is one
// character (XTSE0020); declarations of one format at one import precedence
// may not disagree on a property both give (XTSE1290), and otherwise merge;
// the merged format gives each picture character one role, the zero digit
// standing for the ten digits from it (XTSE1300). Answers checked with
// Saxon-HE, with one kept difference: Saxon lets two declarations disagree
// on NaN (and infinity), which XSLT 3.0 §16.4.1 counts as XTSE1290 like any
// other property.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"
#include "tests/xslt/transform_helpers.h"

namespace {

struct Row {
  const char *label;
  const char *declarations;
  const char *call;
  const char *expected;  // the <r> element, or "ERR " and the error code
};

constexpr Row kRows[] = {
    {"decimal and grouping separator alike", "<xsl:decimal-format decimal-separator='!' grouping-separator='!'/>",
     "format-number(1,'0')", "ERR XTSE1300"},
    {"a digit sign among the ten digits", "<xsl:decimal-format name='q' digit='5'/>", "format-number(1,'0','q')",
     "ERR XTSE1300"},
    {"exponent separator alike the digit sign", "<xsl:decimal-format name='q' exponent-separator='#'/>",
     "format-number(1,'0','q')", "ERR XTSE1300"},
    {"two characters for one", "<xsl:decimal-format name='q' decimal-separator='ab'/>", "format-number(1,'0','q')",
     "ERR XTSE0020"},
    {"no character", "<xsl:decimal-format name='q' minus-sign=''/>", "format-number(1,'0','q')", "ERR XTSE0020"},
    {"two declarations disagree",
     "<xsl:decimal-format name='q' decimal-separator=','/><xsl:decimal-format name='q' decimal-separator='.'/>",
     "format-number(1,'0','q')", "ERR XTSE1290"},
    {"two declarations disagree on NaN", "<xsl:decimal-format name='q' NaN='x'/><xsl:decimal-format name='q' NaN='y'/>",
     "format-number(1,'0','q')", "ERR XTSE1290"},
    {"two declarations of different properties merge",
     "<xsl:decimal-format name='q' decimal-separator=','/><xsl:decimal-format name='q' grouping-separator='.'/>",
     "format-number(1234.5,'#.##0,0','q')", "<r>1.234,5</r>"},
    {"two declarations agree", "<xsl:decimal-format name='q' percent='x'/><xsl:decimal-format name='q' percent='x'/>",
     "format-number(0.5,'0x','q')", "<r>50x</r>"},
    {"separators swapped", "<xsl:decimal-format name='q' decimal-separator=',' grouping-separator='.'/>",
     "format-number(1234.5,'#.##0,0','q')", "<r>1.234,5</r>"},
    {"the grouping separator alike the default decimal separator",
     "<xsl:decimal-format name='q' grouping-separator='.'/>", "format-number(1234.5,'#.##0,0','q')",
     "ERR XTSE1300"},
    {"a zero digit outside ASCII keeps its nine digits apart from the defaults",
     "<xsl:decimal-format name='q' zero-digit='&#x660;'/>", "format-number(12,'&#x660;&#x660;','q')",
     "<r>\xD9\xA1\xD9\xA2</r>"},
};

std::string outcome(const Row &row) {
  const std::string text = xslttest::stylesheet(std::string(row.declarations) +
                                                    "<xsl:template match='/'><r><xsl:value-of select=\"" + row.call +
                                                    "\"/></r></xsl:template>",
                                                "3.0");
  return xslttest::outcome_element(xslttest::stylesheet_outcome(text, "<d/>"), "r");
}

TEST(XsltDecimalFormatRules, StaticErrorsAndMerging) {
  for (const Row &row : kRows) EXPECT_EQ(outcome(row), row.expected) << row.label;
}

}  // namespace
