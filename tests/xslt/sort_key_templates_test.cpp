// The value templates of xsl:sort (order, data-type) are evaluated with the
// context item of the instruction that sorts, not with an item being sorted
// nor the document node, in each instruction that sorts. The expected
// results are Saxon-HE's for the same stylesheet.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

constexpr const char *kSource = "<g order='descending' type='number'><m>b</m><m>a</m><m>c</m></g>";

struct Case {
  const char *body;
  const char *expected;
};

constexpr Case kCases[] = {
    {"<xsl:for-each select='m'><xsl:sort select='.' order='{@order}'/><xsl:value-of select='.'/></xsl:for-each>",
     "cba"},
    // Inside a temporary tree too.
    {"<xsl:variable name='v'><xsl:for-each select='m'><xsl:sort select='.' order='{@order}'/><a>"
     "<xsl:value-of select='.'/></a></xsl:for-each></xsl:variable><xsl:value-of select='$v'/>",
     "cba"},
    {"<xsl:apply-templates select='m'><xsl:sort select='.' order='{@order}'/></xsl:apply-templates>", "cba"},
    {"<xsl:for-each-group select='m' group-by='.'><xsl:sort select='current-grouping-key()' order='{@order}'/>"
     "<xsl:value-of select='.'/></xsl:for-each-group>",
     "cba"},
    {"<xsl:perform-sort select='m/string()'><xsl:sort select='.' order='{@order}'/></xsl:perform-sort>", "c b a"},
    // The context item is g, not an m nor the document node.
    {"<xsl:for-each select='m'><xsl:sort select='.' order=\"{if (self::g) then 'descending' else 'ascending'}\"/>"
     "<xsl:value-of select='.'/></xsl:for-each>",
     "cba"},
    // data-type='number': the letters are all NaN and keep their order.
    {"<xsl:for-each select='m'><xsl:sort select='.' data-type='{@type}'/><xsl:value-of select='.'/></xsl:for-each>",
     "bac"},
};

TEST(SortKeyTemplates, SeeTheSortingInstructionsContext) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  for (const Case &c : kCases) {
    const std::string sheet = xslttest::stylesheet(
        std::string("<xsl:template match='g'><out>") + c.body +
            "</out></xsl:template><xsl:template match='m'><xsl:value-of select='.'/></xsl:template>",
        "3.0");
    EXPECT_EQ(xslttest::out_text(xslttest::apply_text(sheet, kSource)), c.expected) << c.body;
  }
}

}  // namespace
