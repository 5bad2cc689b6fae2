// Template rules: the parameters the built-in rules pass on, xsl:next-match
// over the alternatives of union patterns (each a rule of its own unless a
// priority attribute makes them one), and the default priorities of
// wildcards and kind tests. Expected outputs were taken from Saxon-HE on
// the same stylesheets (xsltproc agrees on the 1.0 row).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/xslt/transform_helpers.h"
#include "tests/xslt/xsltproc_oracle.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Checks which template rules run, and in what order, by the markers they leave in the output.
// Each row of the table is a whole stylesheet body with its source; result_of runs it and trims
// the text, one test compares that with the expected string, and another feeds the same text to
// xmllint. Default priorities, which decide the order in the union rows, are also tested directly
// on pattern texts.
struct RuleCase {
  const char *label;
  const char *version;
  const char *body;
  const char *source;
  // Compared after trimming, so it must not end in a space or newline or begin with a newline.
  const char *expected;
};

// In the priority order row the alternatives rank doc/x 0.5, element(x) 0 and *:x -0.25, with the
// separate x rule at 0.2 and node() at -0.5, hence [a][p][a][a][n]. In the explicit priority row
// the union at 1 also matches doc and beats its own rule, so a [u] comes out before <out>. In the
// parameter rows the default 21 would show up if a built-in rule dropped the value.
constexpr RuleCase kCases[] = {
    {"built-in rules pass parameters to selected nodes", "2.0",
     "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"doc\"><xsl:with-param name=\"hi\" select=\"42\"/></xsl:apply-templates></out></xsl:template><xsl:template match=\"x\"><xsl:param name=\"hi\" select=\"21\"/>[<xsl:value-of select=\"$hi\"/>]</xsl:template>",
     "<doc><a><x/></a><x/></doc>",
     "<out>[42][42]</out>"},
    {"built-in rules pass parameters to children", "2.0",
     "<xsl:template match=\"/\"><out><xsl:apply-templates><xsl:with-param name=\"hi\" select=\"43\"/></xsl:apply-templates></out></xsl:template><xsl:template match=\"x\"><xsl:param name=\"hi\" select=\"21\"/>[<xsl:value-of select=\"$hi\"/>]</xsl:template>",
     "<doc><a><b><x/></b></a><x/></doc>",
     "<out>[43][43]</out>"},
    {"built-in rules pass parameters in 1.0 too", "1.0",
     "<xsl:template match=\"/\"><out><xsl:apply-templates><xsl:with-param name=\"hi\" select=\"43\"/></xsl:apply-templates></out></xsl:template><xsl:template match=\"x\"><xsl:param name=\"hi\" select=\"21\"/>[<xsl:value-of select=\"$hi\"/>]</xsl:template>",
     "<doc><a><x/></a></doc>",
     "<out>[43]</out>"},
    {"built-in rules in a named mode pass parameters", "2.0",
     "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"*\" mode=\"m\"><xsl:with-param name=\"p\" select=\"'v'\"/></xsl:apply-templates></out></xsl:template><xsl:template match=\"x\" mode=\"m\"><xsl:param name=\"p\"/>[<xsl:value-of select=\"$p\"/>]</xsl:template>",
     "<doc><a><x/></a></doc>",
     "<out>[v]</out>"},
    {"next-match runs each matching alternative of a union", "2.0",
     "<xsl:template match=\"doc\"><out><xsl:apply-templates select=\"one\"/></out></xsl:template><xsl:template match=\"one|element(one)\">[u<xsl:value-of select=\"name()\"/>]<xsl:next-match/></xsl:template><xsl:template match=\"node()\">[last]</xsl:template>",
     "<doc><one/></doc>",
     "<out>[uone][uone][last]</out>"},
    {"next-match alternatives in priority order", "2.0",
     "<xsl:template match=\"doc\"><out><xsl:apply-templates select=\"x\"/></out></xsl:template><xsl:template match=\"*:x|element(x)|doc/x\">[a]<xsl:next-match/></xsl:template><xsl:template match=\"node()\">[n]</xsl:template><xsl:template match=\"x\" priority=\"0.2\">[p]<xsl:next-match/></xsl:template>",
     "<doc><x/></doc>",
     "<out>[a][p][a][a][n]</out>"},
    {"next-match reaches a lower alternative of a later template", "2.0",
     "<xsl:template match=\"doc\"><out><xsl:apply-templates select=\"x\"/></out></xsl:template><xsl:template match=\"x\">[x]<xsl:next-match/></xsl:template><xsl:template match=\"doc/x|node()\">[late <xsl:value-of select=\"name()\"/>]<xsl:next-match/></xsl:template>",
     "<doc><x>t</x></doc>",
     "<out>[late x][x][late x][late ]t</out>"},
    {"explicit priority makes a union one rule", "2.0",
     "<xsl:template match=\"doc\"><out><xsl:apply-templates select=\"x\"/></out></xsl:template><xsl:template match=\"x|*\" priority=\"1\">[u]<xsl:next-match/></xsl:template><xsl:template match=\"node()\">[n]</xsl:template>",
     "<doc><x/></doc>",
     "[u]<out>[u][n]</out>"},
    {"next-match inside a named template called by the rule", "2.0",
     "<xsl:template match=\"doc\"><out><xsl:apply-templates select=\"x\"/></out></xsl:template><xsl:template match=\"x|doc/x\">[r]<xsl:call-template name=\"n\"/></xsl:template><xsl:template name=\"n\"><xsl:next-match/></xsl:template><xsl:template match=\"*\" priority=\"-0.6\">[low]</xsl:template>",
     "<doc><x/></doc>",
     "<out>[r][r][low]</out>"},
};

// A run that gives no string becomes "<failed>", so the row fails with its label and the loop goes
// on. Spaces are trimmed only at the end; at the front only newlines go.
std::string result_of(const RuleCase &c) {
  // Without an XML declaration the result can be compared from its first tag and can also be
  // placed inside another element, where a declaration is not allowed.
  std::string templates = std::string("<xsl:output omit-xml-declaration=\"yes\"/>") + c.body;
  std::string text = xslttest::run_templates(templates, c.source, c.version).value_or("<failed>");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  while (!text.empty() && text.front() == '\n') text.erase(0, 1);
  return text;
}

TEST(TemplateRuleAlternatives, TableAgainstSaxon) {
  for (const RuleCase &c : kCases) EXPECT_EQ(result_of(c), c.expected) << c.label;
}

TEST(TemplateRuleAlternatives, DefaultPrioritiesOfKindTestsAndWildcards) {
  // Naming both an element and a type gives 0.25, while a star with a type, or a name alone, gives
  // 0. The spaces in "element( x )" must not change the result. A bare "." ranks lowest at -1, and
  // a predicate lifts it to 1.
  struct Case {
    const char *text;
    double expected;
  } cases[] = {
      {"element()", -0.5},       {"element(*)", -0.5},         {"element( x )", 0},
      {"element(*, xs:int)", 0}, {"element(x, xs:int)", 0.25}, {"attribute()", -0.5},
      {"@attribute(a)", 0},      {"attribute(a,xs:string)", 0.25}, {"document-node()", -0.5},
      {"document-node(element(x))", 0}, {"document-node(element(x, t))", 0.25},
      {"schema-element(x)", 0.25}, {"namespace-node()", -0.5}, {"Q{urn:x}*", -0.25},
      {"Q{urn:x}a", 0},          {".", -1},                    {".[. instance of xs:integer]", 1},
      {"key('k', 'v')", 0.5},    {"$x", 0.5},
  };
  // Exact comparison of doubles works here because the expected values are multiples of 0.25,
  // which binary floating point holds exactly.
  for (const Case &c : cases) EXPECT_EQ(xslt_default_priority(c.text, std::strlen(c.text)), c.expected) << c.text;
}

// Every output of the table parses again with libxml2, namespaces checked.
TEST(TemplateRuleAlternatives, OutputsParseWithNamespaces) {
  if (access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  xslttest::ScratchFolder folder;
  for (const RuleCase &c : kCases) {
    // The wrapper supplies the single root that XML needs, since one row puts the text [u] before
    // its <out>. A "<failed>" result leaves an unclosed tag inside it, so it is rejected too.
    std::string path = folder.write("out.xml", "<wrap>" + result_of(c) + "</wrap>");
    int status = 0;
    // Sending stderr to stdout puts the parser's diagnostics into the failure message.
    std::string errors = xslttest::command_output("/usr/bin/xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << c.label << ": " << errors;
  }
}

}  // namespace
