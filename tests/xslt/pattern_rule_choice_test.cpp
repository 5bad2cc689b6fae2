// Rule choice for patterns that start at a variable or a function call, or
// match the document node: "/" ranks as document-node() (-0.5), a variable
// names no element to file the rule under, and a pattern's functions
// (key(), doc(), current()) work at nodes of any tree, temporary trees
// included. Each expected text is Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

struct Case {
  const char *declarations;
  const char *body;  // inside <out> of the template for "/"
  const char *expected;
};

constexpr Case kCases[] = {
    // "/" and document-node() tie: the later rule wins, either way round.
    {"<xsl:template match=\"/\" mode=\"m\">slash</xsl:template>"
     "<xsl:template match=\"document-node()\" mode=\"m\">kind</xsl:template>",
     "<xsl:apply-templates select=\"/\" mode=\"m\"/>", "kind"},
    {"<xsl:template match=\"document-node()\" mode=\"m\">kind</xsl:template>"
     "<xsl:template match=\"/\" mode=\"m\">slash</xsl:template>",
     "<xsl:apply-templates select=\"/\" mode=\"m\"/>", "slash"},
    // $t (0.5) beats "/" (-0.5) at the temporary tree's document node.
    {"<xsl:variable name=\"t\"><b id=\"1\"/><b id=\"2\"/></xsl:variable>"
     "<xsl:template match=\"$t\" mode=\"m\">tree</xsl:template>"
     "<xsl:template match=\"/\" mode=\"m\">slash</xsl:template>",
     "<xsl:apply-templates select=\"$t\" mode=\"m\"/>", "tree"},
    // Variables as patterns, alone, with a predicate and with steps.
    {"<xsl:variable name=\"v\" select=\"//c\"/>"
     "<xsl:template match=\"$v\" mode=\"m\">[v<xsl:value-of select=\"@n\"/>]</xsl:template>"
     "<xsl:template match=\"*\" mode=\"m\"/>",
     "<xsl:apply-templates select=\"//*\" mode=\"m\"/>", "[v1][v2]"},
    {"<xsl:variable name=\"v\" select=\"//c\"/>"
     "<xsl:template match=\"$v[@n='2']\" mode=\"m\">[two]</xsl:template>"
     "<xsl:template match=\"*\" mode=\"m\"/>",
     "<xsl:apply-templates select=\"//*\" mode=\"m\"/>", "[two]"},
    {"<xsl:variable name=\"t\"><b id=\"1\"><i/></b></xsl:variable>"
     "<xsl:template match=\"$t//i\" mode=\"m\">[i]</xsl:template>"
     "<xsl:template match=\"i\" mode=\"m\">[plain i]</xsl:template>",
     "<xsl:apply-templates select=\"$t//i, //i\" mode=\"m\"/>", "[i][plain i]"},
    // key() in a pattern, at nodes of a temporary tree.
    {"<xsl:key name=\"k\" match=\"b\" use=\"@id\"/>"
     "<xsl:variable name=\"t\"><b id=\"1\"/><b id=\"2\"/></xsl:variable>"
     "<xsl:template match=\"key('k', '2')\" mode=\"m\">[key <xsl:value-of select=\"@id\"/>]</xsl:template>"
     "<xsl:template match=\"b\" mode=\"m\">[b <xsl:value-of select=\"@id\"/>]</xsl:template>",
     "<xsl:apply-templates select=\"$t/b\" mode=\"m\"/>", "[b 1][key 2]"},
    // current() in a predicate at a node of a temporary tree.
    {"<xsl:variable name=\"t\"><b id=\"1\"/><b id=\"2\"/></xsl:variable>"
     "<xsl:template match=\"b[current()/@id = '1']\" mode=\"m\">[one]</xsl:template>"
     "<xsl:template match=\"b\" mode=\"m\">[other]</xsl:template>",
     "<xsl:apply-templates select=\"$t/b\" mode=\"m\"/>", "[one][other]"},
};

TEST(PatternRuleChoice, VariablesFunctionsAndTheDocumentNode) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  for (const Case &c : kCases)
    EXPECT_EQ(xslttest::run_out(c.body, "<r><c n=\"1\"/><i/><c n=\"2\"/></r>", c.declarations), c.expected)
        << c.declarations;
}

}  // namespace
