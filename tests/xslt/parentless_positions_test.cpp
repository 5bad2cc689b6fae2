// A parentless node (an item of a sequence a variable holds, or a
// parentless element) is the only node of its child-or-top axis (XSLT 3.0
// §5.5.3): a positional predicate in a pattern's step counts it as 1 of 1,
// whatever other items the sequence holds. Nodes of a temporary tree keep
// their places among their siblings. The expected results are Saxon-HE's
// but where a row says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

struct Case {
  const char *pattern;
  const char *expected;
};

// Items: $e (a parentless foo), its two bar children, the four items of
// $s (foo, bar, a comment, a text node), then foo of a temporary tree.
constexpr const char *kDeclarations =
    "<xsl:variable name='e' as='element()'><foo><bar/><bar/></foo></xsl:variable>"
    "<xsl:variable name='s' as='node()*'><foo/><bar/><xsl:comment>c</xsl:comment>x</xsl:variable>"
    "<xsl:variable name='d'><c/><foo/></xsl:variable>";

TEST(ParentlessPositions, ParentlessNodesStandAtPositionOne) {
  const Case cases[] = {
      {"*[1]", "[foo][bar].[foo][bar]..."},
      {"node()[2]", "..[bar]....[foo]"},
      {"bar[2]", "..[bar]....."},
      {"*[position() = 1]", "[foo][bar].[foo][bar]..."},
      // Kept difference: Saxon-HE 9.9 finds last() = 1 false at a
      // parentless node ("..[bar]....[foo]" and "........"); the node is
      // alone on its child-or-top axis, so last() is 1 there.
      {"*[last()]", "[foo].[bar][foo][bar]..[foo]"},
      {"*[last() = 1]", "[foo]..[foo][bar]..."},
      {"comment()[1]", ".....[#c].."},
      {"text()[1]", "......[#t]."},
      {"foo[1]/bar[2]", "..[bar]....."},
  };
  for (const Case &c : cases) {
    const std::string declarations =
        std::string(kDeclarations) + "<xsl:template match='" + c.pattern +
        "' mode='m' priority='5'>[<xsl:value-of select=\"if (self::comment()) then '#c' else if (self::text()) "
        "then '#t' else name()\"/>]</xsl:template><xsl:template match='node()' mode='m'>.</xsl:template>";
    EXPECT_EQ(xslttest::run_out("<xsl:apply-templates select='$e, $e/bar, $s, $d/foo' mode='m'/>", "<r/>",
                                declarations),
              c.expected)
        << c.pattern;
  }
}

}  // namespace
