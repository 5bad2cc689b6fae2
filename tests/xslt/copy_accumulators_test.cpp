// Copies that keep accumulator values (XSLT 3.0 §11.9.2, §18.2.2, §18.3):
// xsl:copy-of with copy-accumulators="yes" and fn:copy-of give each copied
// node the values of its original, and the accumulator applies to the copy
// exactly when it applies to the original's tree (XTDE3362 otherwise). A
// copy without copy-accumulators is a tree of its own, folded afresh.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"

namespace {

// Builds copies of parts of this source, reads an accumulator on them and compares the value, or
// the error code, with the expected outcome. Each row is put into a stylesheet together with the
// shared accumulator and an optional mode declaration, which decides whether the source tree has
// the accumulator. The accumulator numbers elements in document order: doc is 1, the first p is 2
// with children 3 and 4, the second p is 5, its a is 6, its b is 7 and c is 8. The expected
// numbers follow from that.
constexpr const char *kSource = "<doc><p n='1'><a/><b/></p><p n='2'><a/><b><c/></b></p></doc>";

// Counts the elements met so far (before) and up to the end of a node (after).
constexpr const char *kAccumulator =
    "<xsl:accumulator name='count' initial-value='0' as='xs:integer'>"
    "<xsl:accumulator-rule match='*' select='$value + 1'/></xsl:accumulator>";

// Makes the accumulator apply to documents processed in the unnamed mode. Rows that leave it out
// have a source without accumulator values, so reading one from a copy of it must fail.
constexpr const char *kUses = "<xsl:mode use-accumulators='count'/>";

// The expected field holds either the serialized r element or ERR followed by an error code, so
// rows that succeed and rows that fail share one comparison.
struct Row {
  const char *label;
  const char *mode;  // the unnamed mode's declaration, or ""
  const char *body;  // the template of '/'
  const char *expected;
};

// The rule fires when an element is entered, so the value before a node already counts that node.
// The second p reads 5 before and 8 after, since its last descendant is element 8. Folded afresh,
// its copy starts at p = 1, then a = 2, b = 3, c = 4, which tells the two kinds of copy apart. In
// the temporary tree the element w is new and reads 1, while b inside the copied p keeps its
// original 7.
constexpr Row kRows[] = {
    {"the copied element reads its original's values", kUses,
     "<xsl:variable name='v' as='element()'><xsl:copy-of select='//p[2]' copy-accumulators='yes'/></xsl:variable>"
     "{$v/accumulator-before('count')} {$v/accumulator-after('count')}",
     "<r>5 8</r>"},
    {"a node inside the copy reads its original's values", kUses,
     "<xsl:variable name='v' as='element()'><xsl:copy-of select='//p[2]' copy-accumulators='yes'/></xsl:variable>"
     "{$v/b/c/accumulator-before('count')} {$v/b/accumulator-after('count')}",
     "<r>8 8</r>"},
    {"several copies, each to its own original", kUses,
     "<xsl:variable name='v' as='element()*'><xsl:copy-of select='//a' copy-accumulators='yes'/></xsl:variable>"
     "{$v ! accumulator-before('count')}",
     "<r>3 6</r>"},
    {"a copy of a copy keeps the first original's values", kUses,
     "<xsl:variable name='v' as='element()'><xsl:copy-of select='//p[2]' copy-accumulators='yes'/></xsl:variable>"
     "<xsl:variable name='w' as='element()'><xsl:copy-of select='$v/b' copy-accumulators='yes'/></xsl:variable>"
     "{$w/c/accumulator-before('count')}",
     "<r>8</r>"},
    {"fn:copy-of keeps the values", kUses, "{copy-of(//p[2]/b)/accumulator-before('count')}", "<r>7</r>"},
    {"without copy-accumulators the copy is folded afresh", kUses,
     "<xsl:variable name='v' as='element()'><xsl:copy-of select='//p[2]'/></xsl:variable>"
     "{$v/b/c/accumulator-before('count')}",
     "<r>4</r>"},
    {"the source tree has no accumulator: neither has the copy", "",
     "<xsl:variable name='v' as='element()'><xsl:copy-of select='//p[2]' copy-accumulators='yes'/></xsl:variable>"
     "{$v/accumulator-before('count')}",
     "ERR XTDE3362"},
    {"nor has a copy made by fn:copy-of", "", "{copy-of(//p[1])/accumulator-after('count')}", "ERR XTDE3362"},
    {"a copy inside an element of a temporary tree", kUses,
     "<xsl:variable name='t'><w><xsl:copy-of select='//p[2]' copy-accumulators='yes'/></w></xsl:variable>"
     "{$t/w/p/b/accumulator-before('count')} {$t/w/accumulator-before('count')}",
     "<r>7 1</r>"},
    {"a copy at the top of a temporary tree", kUses,
     "<xsl:variable name='t'><xsl:copy-of select='//p[1]' copy-accumulators='yes'/></xsl:variable>"
     "{$t/p/accumulator-after('count')}",
     "<r>4</r>"},
    {"a copy inside a temporary tree from a source without accumulators", "",
     "<xsl:variable name='t'><w><xsl:copy-of select='//p[2]' copy-accumulators='yes'/></w></xsl:variable>"
     "{$t/w/p/accumulator-before('count')}",
     "ERR XTDE3362"},
    {"a temporary tree has every accumulator, and so has its copy", "",
     "<xsl:variable name='t'><x><y/><z/></x></xsl:variable>"
     "<xsl:variable name='v' as='element()'><xsl:copy-of select='$t/x/z' copy-accumulators='yes'/></xsl:variable>"
     "{$v/accumulator-before('count')}",
     "<r>3</r>"},
};

TEST(CopyAccumulators, CopiesReadTheirOriginalsValues) {
  for (const Row &row : kRows) {
    // The attribute expand-text='yes' is needed because the bodies write their values as
    // expressions in braces, which would otherwise come out as plain text.
    const std::string text = xslttest::stylesheet(
        xslttest::cat({kAccumulator, row.mode, "<xsl:template match='/'><r>", row.body, "</r></xsl:template>"}),
        "3.0", "xmlns:xs='http://www.w3.org/2001/XMLSchema' exclude-result-prefixes='xs' expand-text='yes'");
    EXPECT_EQ(xslttest::outcome_element(xslttest::stylesheet_outcome(text, kSource), "r"), row.expected)
        << row.label;
  }
}

}  // namespace
