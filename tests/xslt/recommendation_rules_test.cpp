// Behaviours the XSLT and XPath recommendations fix and every processor
// shares: template modes (lists, #all, #current, #default, #unnamed), white
// space inside axis steps and kind tests, element()/attribute() kind tests,
// and the XSLT functions about types, entities, properties and output.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/transform_helpers.h"

namespace {

// Runs small stylesheets held in tables and compares the plain text they write with fixed strings.
// A test fills one or two arrays of rows and hands them to run_table with the XSLT version to run
// them under. run_table puts a text output declaration before a row's templates, transforms the
// row's source and checks the whole result. A failed transform turns into a marker text that no
// row expects, so it shows up as an ordinary mismatch and the later rows still run.
struct Case {
  const char *what;
  // Top-level declarations rather than a template body: they follow xsl:output directly and
  // include the rule for / where the run starts.
  const char *templates;
  const char *source;
  // Compared for equality with the whole result, so separators and white space count too.
  const char *expected;
};

// The array arrives as a bare pointer, so callers pass its length with std::size.
void run_table(const Case *cases, size_t count, const char *version) {
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    // The text method writes no tags and no XML declaration, which lets a row expect bare
    // characters. xs serves the type names in the rows. t is a second prefix for the XSLT
    // namespace, so t:version shows that a property is found by namespace URI and not by the
    // spelling xsl.
    auto got = xslttest::run_templates(std::string("<xsl:output method='text'/>") + c.templates, c.source, version,
                                       "xmlns:xs='http://www.w3.org/2001/XMLSchema' "
                                       "xmlns:t='http://www.w3.org/1999/XSL/Transform'");
    EXPECT_EQ(got.value_or("<failed>"), c.expected) << c.what;
  }
}

TEST(XsltRecommendationRules, ModesAreListsAndTokens) {
  // The letters in the results tell which rule ran. In the #current row, a is processed in m1, its
  // rule applies templates to b still in m1, and the b rule for m1 writes 1, giving (1); the
  // second pass gives (2) through m2. In the next-match row the #all rule wins by priority 2, then
  // hands over to the rule for m, giving [m]; leaving the mode would give [u].
  constexpr Case cases[] = {
      {"#all matches a named mode, the unnamed mode and a mode no template names",
       "<xsl:template match='/'><xsl:apply-templates select='r/a' mode='m'/>|<xsl:apply-templates select='r/a'/>|"
       "<xsl:apply-templates select='r/a' mode='elsewhere'/></xsl:template>"
       "<xsl:template match='a' mode='#all'>all</xsl:template>",
       "<r><a/></r>", "all|all|all"},
      {"a mode list files the template under each mode",
       "<xsl:template match='/'><xsl:apply-templates select='r/a' mode='m1'/>|"
       "<xsl:apply-templates select='r/a' mode='m2'/>|<xsl:apply-templates select='r/a'/></xsl:template>"
       "<xsl:template match='a' mode='m1  m2'>x</xsl:template><xsl:template match='a'>u</xsl:template>",
       "<r><a/></r>", "x|x|u"},
      {"#current keeps the mode the running rule was chosen in",
       "<xsl:template match='/'><xsl:apply-templates select='r/a' mode='m1'/>|"
       "<xsl:apply-templates select='r/a' mode='m2'/></xsl:template>"
       "<xsl:template match='a' mode='#all'>(<xsl:apply-templates mode='#current'/>)</xsl:template>"
       "<xsl:template match='b' mode='m1'>1</xsl:template><xsl:template match='b' mode='m2'>2</xsl:template>",
       "<r><a><b/></a></r>", "(1)|(2)"},
      {"#default and #unnamed name the unnamed mode, on templates and on apply-templates",
       "<xsl:template match='/'><xsl:apply-templates select='r/a' mode='#default'/>|"
       "<xsl:apply-templates select='r/a' mode=' #unnamed '/></xsl:template>"
       "<xsl:template match='a' mode='#unnamed'>u</xsl:template>",
       "<r><a/></r>", "u|u"},
      {"a rule for #default and a named mode",
       "<xsl:template match='/'><xsl:apply-templates select='r/a'/>|<xsl:apply-templates select='r/a' mode='m'/>"
       "</xsl:template><xsl:template match='a' mode='#default m'>d</xsl:template>",
       "<r><a/></r>", "d|d"},
      {"next-match in a rule for all modes stays in the current mode",
       "<xsl:template match='/'><xsl:apply-templates select='r/a' mode='m'/></xsl:template>"
       "<xsl:template match='a' mode='#all' priority='2'>[<xsl:next-match/>]</xsl:template>"
       "<xsl:template match='a' mode='m'>m</xsl:template><xsl:template match='a'>u</xsl:template>",
       "<r><a/></r>", "[m]"},
      {"built-in rules carry the mode on",
       "<xsl:template match='/'><xsl:apply-templates mode='m'/></xsl:template>"
       "<xsl:template match='b' mode='#all'>b</xsl:template>",
       "<r><a><b/></a></r>", "b"},
  };
  // Mode lists, #all, #current and xsl:next-match entered the language with XSLT 2.0, so these
  // rows can't run as 1.0.
  run_table(cases, std::size(cases), "2.0");
}

TEST(XsltRecommendationRules, StepsAllowSpaceAndKindTests) {
  // Digits in the expected text are separate counts written side by side. In the first row r has
  // two a children, and their only ancestor element is r, hence 21. In the second, one comment,
  // two child nodes of r and one text node give 121.
  constexpr Case cases[] = {
      {"space between an axis name and ::", "<xsl:template match='/'><xsl:value-of select='count(r/child :: a)'/>"
                                            "<xsl:value-of select='count(r/a/ancestor\n::*)'/></xsl:template>",
       "<r><a/><a/></r>", "21"},
      {"space before the ( of a node test",
       "<xsl:template match='/'><xsl:value-of select='count(//comment ())'/>"
       "<xsl:value-of select='count(r/node\t())'/><xsl:value-of select='count(//text ())'/></xsl:template>",
       "<r><!--c--><a>t</a></r>", "121"},
      {"a step named like a keyword is still a name", "<xsl:template match='/'><xsl:value-of select='count(r/text)'/>"
                                                      "<xsl:value-of select='r/a or (1=2)'/></xsl:template>",
       "<r><text/><a/></r>", "1true"},
  };
  run_table(cases, std::size(cases), "1.0");
  // element() and attribute() came with XPath 2.0, so they have a table of their own. In the first
  // row two elements and three attributes give 23. In the second row the 2 counts the a elements,
  // while the 3 is the value of attribute z and not a count. The predicate row keeps a and c, the
  // children that have an attribute, and drops b.
  constexpr Case kind_tests[] = {
      {"element() and attribute() steps", "<xsl:template match='/'><xsl:value-of select='count(//element())'/>"
                                          "<xsl:value-of select='count(//attribute())'/></xsl:template>",
       "<r x='1'><a y='2' z='3'/></r>", "23"},
      {"element(name) and attribute(name)", "<xsl:template match='/'><xsl:value-of select='count(//element(a))'/>"
                                            "<xsl:value-of select='string(r/a/attribute(z))'/></xsl:template>",
       "<r x='1'><a y='2' z='3'/><a/></r>", "23"},
      {"element(*) with a type name, and axis steps",
       "<xsl:template match='/'><xsl:value-of select='count(r/child::element(*, xs:untyped))'/>"
       "<xsl:value-of select='count(r/a/attribute::attribute(*))'/></xsl:template>",
       "<r><a y='2'/><b/></r>", "21"},
      {"a kind test after a path operator and as a predicate",
       "<xsl:template match='/'><xsl:value-of select='count(/r/element()[attribute()])'/></xsl:template>",
       "<r><a y='2'/><b/><c z='1'/></r>", "2"},
  };
  run_table(kind_tests, std::size(kind_tests), "2.0");
}

TEST(XsltRecommendationRules, FunctionsAboutTypesEntitiesAndTheProcessor) {
  // An unprefixed name is taken to be in no namespace, so type-available('integer') is false and
  // system-property('version') is empty. t:version gives 3.0 although the stylesheet runs as 2.0,
  // because it reports the processor's version and not the stylesheet's. An undeclared entity
  // gives an empty string, so that row ends in a bare bar.
  constexpr Case cases[] = {
      {"type-available", "<xsl:template match='/'><xsl:value-of select=\"type-available('xs:integer'), "
                         "type-available('xs:dateTimeStamp'), type-available('xs:nothing'), "
                         "type-available('integer')\"/></xsl:template>",
       "<r/>", "true true false false"},
      {"unparsed-entity-public-id and -uri",
       "<xsl:template match='/'><xsl:value-of select=\"unparsed-entity-public-id('pic')\"/>|"
       "<xsl:value-of select=\"unparsed-entity-uri('pic')\"/>|<xsl:value-of "
       "select=\"unparsed-entity-public-id('none')\"/></xsl:template>",
       "<!DOCTYPE r [<!NOTATION gif SYSTEM 'gif'><!ENTITY pic PUBLIC '-//P//pic' 'pic.gif' NDATA gif>]><r/>",
       "-//P//pic|pic.gif|"},
      {"system-property reads the name by its namespace",
       "<xsl:template match='/'><xsl:value-of select=\"system-property('t:version')\"/>|"
       "<xsl:value-of select=\"system-property('xsl:is-schema-aware')\"/>|"
       "<xsl:value-of select=\"system-property('xsl:supports-serialization')\"/>|"
       "<xsl:value-of select=\"system-property('version')\"/>|"
       "<xsl:value-of select=\"system-property('xsl:product-name') != ''\"/></xsl:template>",
       "<r/>", "3.0|no|yes||true"},
      {"current-output-uri of the principal result is empty",
       "<xsl:template match='/'><xsl:value-of select='count(current-output-uri())'/></xsl:template>", "<r/>", "0"},
      {"function-available knows them",
       "<xsl:template match='/'><xsl:value-of select=\"function-available('type-available'), "
       "function-available('unparsed-entity-public-id'), function-available('current-output-uri')\"/>"
       "</xsl:template>",
       "<r/>", "true true true"},
  };
  // Several rows give xsl:value-of a sequence. Version 2.0 writes all its items with a space
  // between them, while 1.0 behaviour would write only the first.
  run_table(cases, std::size(cases), "2.0");
}

}  // namespace
