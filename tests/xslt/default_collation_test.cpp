// Collation URIs in a stylesheet: [xsl:]default-collation chooses the first
// URI of its list that names a collation (XTSE0125 when none does); since
// expressions compare strings by code point, a chosen UCA collation with
// fallback=no cannot be the default (FOCH0002). The collation attributes
// of xsl:sort, xsl:for-each-group and xsl:key read fallback=no as the
// string functions do.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"

namespace {

struct Row {
  // Printed when a row fails, and also read by the test: the row labelled "on the stylesheet
  // element" is picked out by this exact text, so rewording it changes how that row runs.
  const char *label;
  const char *declarations;
  const char *expected;  // the <r> element, or "ERR " and the code
};

// The argument is pasted between two string literals, so it must itself be one or more adjacent
// literals, which keeps the rows constexpr. The body tells the collations apart: 'abc' = 'ABC' is
// false by code point but would be true under a collation that ignores case.
#define TEMPLATE_WITH(attribute) "<xsl:template match='/' " attribute "><r>{'abc' = 'ABC'}</r></xsl:template>"
// Ends in the question mark so that a row can append its parameters directly, separated by
// semicolons.
#define UCA "http://www.w3.org/2013/collation/UCA?"

// A URI that names no usable collation is passed over, while one that is recognised ends the
// search even if it is then refused. So caseFirst=upper;fallback=no gives way to the code point
// URI after it and yields false, but strength=secondary;fallback=no is chosen and raises FOCH0002.
// In the grouping row with strength=secondary, 'a' and 'A' share one group, hence 2; by code point
// there would be two groups, giving 11.
constexpr Row kRows[] = {
    {"the code point collation", TEMPLATE_WITH("default-collation='http://www.w3.org/2005/xpath-functions/collation/codepoint'"),
     "<r>false</r>"},
    {"the first known URI of a list",
     TEMPLATE_WITH("default-collation='http://example.com/none http://www.w3.org/2005/xpath-functions/collation/codepoint'"),
     "<r>false</r>"},
    {"no known URI", TEMPLATE_WITH("default-collation='http://example.com/none mailto:x@example.com'"),
     "ERR XTSE0125"},
    {"UCA refusing fallback", TEMPLATE_WITH("default-collation='" UCA "strength=secondary;fallback=no'"),
     "ERR FOCH0002"},
    {"UCA refusing fallback, with unknown URIs before it",
     TEMPLATE_WITH("default-collation='urn:none " UCA "fallback=no;strength=primary'"), "ERR FOCH0002"},
    {"UCA that may fall back", TEMPLATE_WITH("default-collation='" UCA "strength=secondary'"), "<r>false</r>"},
    {"UCA refusing fallback with a parameter it cannot follow, then code point",
     TEMPLATE_WITH("default-collation='" UCA "caseFirst=upper;fallback=no "
                   "http://www.w3.org/2005/xpath-functions/collation/codepoint'"),
     "<r>false</r>"},
    {"on the stylesheet element", "<xsl:template match='/'><r>{'abc' = 'ABC'}</r></xsl:template>", "ERR FOCH0002"},
    {"on a literal result element",
     "<xsl:template match='/'><r xsl:default-collation='" UCA "strength=primary;fallback=no'>x</r></xsl:template>",
     "ERR FOCH0002"},
    {"xsl:sort refusing fallback",
     "<xsl:template match='/'><r><xsl:perform-sort select=\"('b', 'a')\"><xsl:sort collation='" UCA
     "caseFirst=upper;fallback=no'/></xsl:perform-sort></r></xsl:template>",
     "ERR XTDE1035"},
    {"xsl:sort that may fall back",
     "<xsl:template match='/'><r><xsl:perform-sort select=\"('b', 'a')\"><xsl:sort collation='" UCA
     "caseFirst=upper'/></xsl:perform-sort></r></xsl:template>",
     "<r>a b</r>"},
    {"xsl:for-each-group refusing fallback",
     "<xsl:template match='/'><r><xsl:for-each-group select=\"('a', 'A')\" group-by='.' collation='" UCA
     "reorder=Grek;fallback=no'>{current-grouping-key()}</xsl:for-each-group></r></xsl:template>",
     "ERR XTDE1110"},
    {"xsl:for-each-group following the strength",
     "<xsl:template match='/'><r><xsl:for-each-group select=\"('a', 'A')\" group-by='.' collation='" UCA
     "strength=secondary;fallback=no'>{count(current-group())}</xsl:for-each-group></r></xsl:template>",
     "<r>2</r>"},
    {"xsl:key refusing fallback",
     "<xsl:key name='k' match='*' use='name()' collation='" UCA "numeric=yes;fallback=no'/>"
     "<xsl:template match='/'><r>{count(key('k', 'a'))}</r></xsl:template>",
     "ERR XTSE1210"},
};

TEST(DefaultCollation, ChosenUrisAndRefusedFallback) {
  for (const Row &row : kRows) {
    // A row's declarations are children of the stylesheet element and cannot set its attributes,
    // so this one case gets its collation below. The std::string makes the comparison one of text,
    // not of pointers.
    const bool on_stylesheet = std::string(row.label) == "on the stylesheet element";
    // Both branches need expand-text, since without it the braces in the templates would be copied
    // out as plain text.
    const std::string text = xslttest::stylesheet(
        row.declarations, "3.0",
        on_stylesheet ? "expand-text='yes' default-collation='" UCA "strength=secondary;fallback=no'"
                      : "expand-text='yes'");
    EXPECT_EQ(xslttest::outcome_element(xslttest::stylesheet_outcome(text, "<a/>"), "r"), row.expected) << row.label;
  }
}

}  // namespace
