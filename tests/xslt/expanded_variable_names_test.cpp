// Variable and parameter names compare as expanded QNames: a prefixed
// name, an EQName Q{uri}local and another prefix bound to the same
// namespace all name one variable; Q{}local is the unprefixed name. EQNames
// also serve as name tests, in value templates and beside string literals.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"
#include "transform_run.h"

namespace {

using xslttest::out_text;
using xslttest::stylesheet;
using xslttest::stylesheet_outcome;

// The prefixes p and q are bound to the same URI and r to another, so $p:g and $q:g have to reach
// one variable while r:v stays a separate one. Excluding all three prefixes keeps their
// declarations off the result elements, which lets a row expect plain text such as <e a="vv"/>.
// The prefix s is left out on purpose: the with-param row that uses it declares it on the
// instruction itself.
constexpr const char *kNamespaces =
    "xmlns:p=\"urn:p\" xmlns:q=\"urn:p\" xmlns:r=\"urn:r\" exclude-result-prefixes=\"p q r\"";

// Puts declarations at the top level and body inside the <out> of the root template. A failing
// stylesheet comes back as a string of the form "ERR code", so callers compare errors and results
// alike.
std::string run(const std::string &declarations, const std::string &body, const std::string &source = "<d/>") {
  std::string sheet =
      stylesheet(declarations + "<xsl:template match=\"/\"><out>" + body + "</out></xsl:template>", "3.0", kNamespaces);
  return out_text(stylesheet_outcome(sheet, source));
}

TEST(ExpandedVariableNames, OneNameHowEverWritten) {
  // The row for $p:a also fixes that globals may be read before they are declared: p:a comes
  // first, reads q:b as 1 and gives 1 + 1 = 2.
  struct Case {
    const char *why;
    const char *declarations;
    const char *body;
    const char *want;
  } cases[] = {
      {"a global read through another prefix of its namespace", "<xsl:variable name=\"p:g\" select=\"5\"/>",
       "<xsl:value-of select=\"$q:g\"/>", "5"},
      {"a global read as an EQName", "<xsl:variable name=\"p:g\" select=\"5\"/>",
       "<xsl:value-of select=\"$Q{urn:p}g\"/>", "5"},
      {"an EQName global read through a prefix", "<xsl:variable name=\"Q{urn:p}g\" select=\"6\"/>",
       "<xsl:value-of select=\"$p:g\"/>", "6"},
      {"Q{} names no namespace", "<xsl:variable name=\"Q{}n\" select=\"7\"/>",
       "<xsl:value-of select=\"$n, $Q{}n\"/>", "7 7"},
      {"one local name in two namespaces stays two variables",
       "<xsl:variable name=\"p:v\" select=\"1\"/><xsl:variable name=\"r:v\" select=\"2\"/>",
       "<xsl:value-of select=\"$q:v, $Q{urn:r}v\"/>", "1 2"},
      {"a global whose select reads another through a second prefix",
       "<xsl:variable name=\"p:a\" select=\"$q:b + 1\"/><xsl:variable name=\"q:b\" select=\"1\"/>",
       "<xsl:value-of select=\"$p:a\"/>", "2"},
      {"a local variable and a value template", "",
       "<xsl:variable name=\"q:x\" select=\"'v'\"/><e a=\"{$Q{urn:p}x}{$p:x}\"/>", "<e a=\"vv\"/>"},
      {"a parameter passed under another prefix",
       "<xsl:template name=\"t\"><xsl:param name=\"p:w\"/><xsl:value-of select=\"$Q{urn:p}w\"/></xsl:template>",
       "<xsl:call-template name=\"t\"><xsl:with-param name=\"q:w\" select=\"8\"/></xsl:call-template>", "8"},
      {"a with-param reads with the prefixes it declares itself",
       "<xsl:template name=\"t\"><xsl:param name=\"p:w\"/><xsl:value-of select=\"$p:w\"/></xsl:template>",
       "<xsl:variable name=\"p:w\" select=\"9\"/><xsl:call-template name=\"t\">"
       "<xsl:with-param name=\"s:w\" select=\"$s:w\" xmlns:s=\"urn:p\"/></xsl:call-template>",
       "9"},
      {"XPath's own bindings with prefixes and EQNames", "",
       "<xsl:value-of select=\"(for $p:z in 1 return $p:z), (let $Q{}k := 3 return $k)\"/>", "1 3"},
      {"a value template holding a map and an EQName", "",
       "<e a=\"{map{'k': 1}?k}{$Q{urn:p}y}\"/>", "ERR XPST0008"},
  };
  for (const Case &c : cases) {
    std::string got = run(c.declarations, c.body);
    // The rfind from position 0 is a starts-with test. An error row asks only that the outcome
    // holds "ERR "; the code in want is not compared.
    if (std::string(c.want).rfind("ERR ", 0) == 0)
      EXPECT_NE(got.find("ERR "), std::string::npos) << c.why << ": " << got;
    else
      EXPECT_EQ(got, c.want) << c.why;
  }
}

TEST(ExpandedVariableNames, EQNameNameTests) {
  // The prefix x exists only in the source, so a test can match x:e by its URI alone. Two e
  // elements are in urn:p and one is in no namespace, hence 2 for Q{urn:p}e, 1 for Q{}e and 0 for
  // Q{urn:r}e.
  const char *source = "<d xmlns:x=\"urn:p\"><x:e x:a=\"1\"/><x:e/><e a=\"2\"/></d>";
  struct Case {
    const char *select;
    const char *want;
  } cases[] = {
      {"count(/d/Q{urn:p}e)", "2"},          {"count(//Q{urn:p}e)", "2"},
      {"count(//*[self::Q{urn:p}e])", "2"}, {"count(d/Q{urn:r}e)", "0"},
      {"count(//@Q{urn:p}a)", "1"},          {"count(//Q{}e)", "1"},
      {"string(//e/@Q{}a)", "2"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run("", std::string("<xsl:value-of select=\"") + c.select + "\"/>", source), c.want) << c.select;
}

TEST(ExpandedVariableNames, SelfReferenceIsOutOfScope) {
  // A global's own name is not in scope in its select; a longer circle is
  // a circular definition.
  EXPECT_EQ(run("<xsl:variable name=\"v\" select=\"$v + 1\"/>", "<xsl:value-of select=\"$v\"/>"), "ERR XPST0008");
  // Both names are in scope here, so the circle shows only when a value is needed: reading $a asks
  // for $b, which asks for $a again. That is why the code differs from the one for the
  // self-reference above.
  EXPECT_EQ(run("<xsl:variable name=\"a\" select=\"$b\"/><xsl:variable name=\"b\" select=\"$a\"/>",
                "<xsl:value-of select=\"$a\"/>"),
            "ERR XTDE0640");
}

}  // namespace
