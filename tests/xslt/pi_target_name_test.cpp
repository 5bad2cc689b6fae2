// processing-instruction(target) with the target written as a plain name
// (XPath 2.0) as well as a literal: in match patterns, with priorities and
// predicates, in count patterns and in select expressions. Every result
// must parse again as namespace-aware XML.
#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "tests/xslt/transform_helpers.h"

namespace {

// One stylesheet body and what must come out of it. `expected` is searched for inside the result,
// so an XML declaration in front of it does not matter.
struct Row {
  const char *what;
  const char *templates;
  const char *expected;
};

// Two instructions named `pi` stand around one named `other`. That gives the counts 2 2 0 of the
// last row, and its numbers: 1, none for `other`, then 2.
constexpr const char *kSource = "<doc><?pi one?><?other two?><a/><?pi three?></doc>";

TEST(XsltPiTargetName, PlainNameAndLiteralAgree) {
  // In the second row the first `pi` fails the predicate and falls to the bare rule at priority
  // -1, which writes `<q/>`; `three` passes and gives `<r/>`.
  const Row rows[] = {
      {"a plain-name target in a match pattern",
       "<xsl:template match='doc'><out><xsl:apply-templates/></out></xsl:template>"
       "<xsl:template match='processing-instruction(pi)'><p><xsl:value-of select='.'/></p></xsl:template>"
       "<xsl:template match='processing-instruction()'><q/></xsl:template><xsl:template match='a'/>",
       "<out><p>one</p><q/><p>three</p></out>"},
      {"the named test outranks the bare one; a predicate keeps its place",
       "<xsl:template match='doc'><out><xsl:apply-templates/></out></xsl:template>"
       "<xsl:template match='processing-instruction()' priority='-1'><q/></xsl:template>"
       "<xsl:template match=\"doc/processing-instruction( pi )[. = 'three']\"><r/></xsl:template>"
       "<xsl:template match='processing-instruction(other)'><o/></xsl:template><xsl:template match='a'/>",
       "<out><q/><o/><r/></out>"},
      {"in select expressions and count patterns",
       "<xsl:template match='doc'><out><xsl:value-of select=\"count(processing-instruction(pi)), "
       "count(processing-instruction('pi')), count(//processing-instruction(none))\"/>"
       "<xsl:for-each select='processing-instruction()'><n><xsl:number count='processing-instruction(pi)'/></n>"
       "</xsl:for-each></out></xsl:template>",
       "<out>2 2 0<n>1</n><n/><n>2</n></out>"},
  };
  for (const Row &row : rows) {
    // A row without a result ends the test, since the lines below dereference `got`.
    auto got = xslttest::run_templates(row.templates, kSource, "2.0");
    ASSERT_TRUE(got.has_value()) << row.what;
    EXPECT_NE(got->find(row.expected), std::string::npos) << row.what << ": " << *got;
    std::string error;
    // The `false` asks for parsing as XML, not HTML; an empty list means that the result did not
    // parse, with the reason in `error`.
    EXPECT_FALSE(xslttest::normalised_markup(*got, false, &error).empty()) << row.what << ": " << error;
  }
}

}  // namespace
