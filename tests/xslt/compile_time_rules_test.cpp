// Rules a stylesheet is judged by before it runs, and the run-time errors
// that go with them: attribute value templates (braces XTSE0350/XTSE0370,
// expressions XPST0003/XPST0081) on literal elements and on the XSLT
// attributes that are value templates; a version that is no xs:decimal
// (XTSE0110); with-params naming one expanded name twice (XTSE0670);
// namespace aliases that disagree (XTSE0810); xsl:analyze-string without
// a branch (XTSE1130); format-number naming no decimal format (FODF1280
// from XSLT 2.0 on, the default format in 1.0); and xsl:message whose
// terminate is a value template. Each valid neighbour of a refused form is
// listed too, so that no rule fires on a stylesheet it must take.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"
#include "tests/xslt/transform_helpers.h"

namespace {

struct Row {
  const char *label;
  const char *version;
  const char *declarations;  // top-level content of the stylesheet
  const char *expected;      // the <r> element, or "ERR " and the error code
};

constexpr Row kRows[] = {
    // Attribute value templates on literal result elements.
    {"lone closing brace", "1.0", "<xsl:template match='/'><r a='x}y'/></xsl:template>", "ERR XTSE0370"},
    {"unclosed brace", "2.0", "<xsl:template match='/'><r a='x{1}y{2'/></xsl:template>", "ERR XTSE0350"},
    {"expression that does not compile", "3.0", "<xsl:template match='/'><r a='{1 +}'/></xsl:template>",
     "ERR XPST0003"},
    {"undeclared prefix", "3.0", "<xsl:template match='/'><r a='{z:f()}'/></xsl:template>", "ERR XPST0081"},
    {"doubled braces", "1.0", "<xsl:template match='/'><r a='{{x}}'/></xsl:template>", "<r a=\"{x}\"/>"},
    {"braces in a string literal", "1.0", "<xsl:template match='/'><r a=\"{'}{'}\"/></xsl:template>",
     "<r a=\"}{\"/>"},
    {"braces of a map", "3.0", "<xsl:template match='/'><r a='{map{1:2}?1}'/></xsl:template>", "<r a=\"2\"/>"},
    {"an empty expression", "3.0", "<xsl:template match='/'><r a='x{}y'/></xsl:template>", "<r a=\"xy\"/>"},
    {"an expression of comments only", "3.0", "<xsl:template match='/'><r a='x{ (: } (: { :) :) }y'/></xsl:template>",
     "<r a=\"xy\"/>"},
    {"an EQName's braces", "3.0",
     "<xsl:template match='/'><r a='{Q{http://www.w3.org/2005/xpath-functions}concat(1, 2)}'/></xsl:template>",
     "<r a=\"12\"/>"},
    // Attributes of XSLT instructions that are value templates.
    {"xsl:element name unclosed", "2.0", "<xsl:template match='/'><r><xsl:element name='{x'/></r></xsl:template>",
     "ERR XTSE0350"},
    {"xsl:attribute name lone brace", "2.0",
     "<xsl:template match='/'><r><xsl:attribute name='a}'/></r></xsl:template>", "ERR XTSE0370"},
    {"xsl:number format", "2.0", "<xsl:template match='/'><r><xsl:number value='1' format='{1 +}'/></r></xsl:template>",
     "ERR XPST0003"},
    {"xsl:sort order", "2.0",
     "<xsl:template match='/'><r><xsl:for-each select='1'><xsl:sort order='{'/></xsl:for-each></r></xsl:template>",
     "ERR XTSE0350"},
    {"xsl:element name as a template", "2.0",
     "<xsl:template match='/'><r><xsl:element name=\"{'e'}{{}}\"/></r></xsl:template>", "ERR XTDE0820"},
    {"select is no template", "2.0", "<xsl:template match='/'><r><xsl:value-of select=\"'}'\"/></r></xsl:template>",
     "<r>}</r>"},
    // The version attribute.
    {"a quoted version", "'2.0'", "<xsl:template match='/'><r/></xsl:template>", "ERR XTSE0110"},
    {"a version with white space", " 2.0 ", "<xsl:template match='/'><r/></xsl:template>", "<r/>"},
    // with-param names compared as expanded names.
    {"one expanded name twice", "2.0",
     "<xsl:template name='t'/><xsl:template match='/'><r><xsl:call-template name='t'>"
     "<xsl:with-param xmlns:a='urn:x' name='a:p' select='1'/><xsl:with-param xmlns:b='urn:x' name='b:p' select='2'/>"
     "</xsl:call-template></r></xsl:template>",
     "ERR XTSE0670"},
    {"one prefix for two namespaces", "2.0",
     "<xsl:template name='t'/><xsl:template match='/'><r><xsl:call-template name='t'>"
     "<xsl:with-param xmlns:a='urn:x' name='a:p' select='1'/><xsl:with-param xmlns:a='urn:y' name='a:p' select='2'/>"
     "</xsl:call-template></r></xsl:template>",
     "<r/>"},
    // Namespace aliases of the main module.
    {"aliases that disagree", "2.0",
     "<xsl:namespace-alias stylesheet-prefix='o' result-prefix='p'/>"
     "<xsl:namespace-alias stylesheet-prefix='o' result-prefix='#default'/>"
     "<xsl:template match='/'><r/></xsl:template>",
     "ERR XTSE0810"},
    // Both name one namespace: the later declaration's prefix is written, as Saxon-HE does.
    // The namespace nodes of r whose URI is the alias's result namespace are kept
    // although excluded (XSLT 3.0 §11.1.4), as Saxon-HE keeps them.
    {"aliases that agree", "2.0",
     "<xsl:namespace-alias stylesheet-prefix='o' result-prefix='p'/>"
     "<xsl:namespace-alias stylesheet-prefix='o' result-prefix='q'/>"
     "<xsl:template match='/'><r><o:e/></r></xsl:template>",
     "<r xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"><q:e/></r>"},
    // xsl:analyze-string needs a branch.
    {"analyze-string without a branch", "2.0",
     "<xsl:template match='/'><r><xsl:analyze-string select=\"'a'\" regex='a'><xsl:fallback/>"
     "</xsl:analyze-string></r></xsl:template>",
     "ERR XTSE1130"},
    {"analyze-string with one branch", "2.0",
     "<xsl:template match='/'><r><xsl:analyze-string select=\"'abc'\" regex='b'><xsl:non-matching-substring>"
     "<xsl:value-of select='.'/></xsl:non-matching-substring></xsl:analyze-string></r></xsl:template>",
     "<r>ac</r>"},
    // format-number's decimal format name.
    {"an undeclared format in 2.0", "2.0",
     "<xsl:template match='/'><r><xsl:value-of select=\"format-number(1, '0', 'none')\"/></r></xsl:template>",
     "ERR FODF1280"},
    {"an undeclared format in 1.0", "1.0",
     "<xsl:template match='/'><r><xsl:value-of select=\"format-number(1, '0.0', 'none')\"/></r></xsl:template>",
     "<r>1.0</r>"},
    {"a declared format", "2.0",
     "<xsl:decimal-format name='f' decimal-separator=',' grouping-separator='.'/>"
     "<xsl:template match='/'><r><xsl:value-of select=\"format-number(1, '0,0', 'f')\"/></r></xsl:template>",
     "<r>1,0</r>"},
    // xsl:message terminate given as a value template.
    {"terminate from a variable", "2.0",
     "<xsl:variable name='t' select=\"'yes'\"/>"
     "<xsl:template match='/'><r><xsl:message terminate='{$t}'>m</xsl:message></r></xsl:template>",
     "ERR XTMM9000"},
    {"terminate no from a variable", "2.0",
     "<xsl:variable name='t' select=\"'no'\"/>"
     "<xsl:template match='/'><r><xsl:message terminate='{$t}'>m</xsl:message></r></xsl:template>",
     "<r/>"},
};

std::string outcome(const Row &row) {
  const std::string text = std::string("<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                                       "xmlns:o='urn:o' xmlns:p='urn:p' xmlns:q='urn:p' exclude-result-prefixes='o p q' "
                                       "version=\"") +
                           row.version + "\">" + row.declarations + "</xsl:stylesheet>";
  testing::internal::CaptureStderr();  // xsl:message lines
  std::string whole = xslttest::stylesheet_outcome(text, "<doc/>", "ERR ", "ERR ");
  testing::internal::GetCapturedStderr();
  return xslttest::outcome_element(whole, "r");
}

TEST(CompileTimeRules, RefuseWhatTheyMustAndTakeTheRest) {
  for (const Row &row : kRows) EXPECT_EQ(outcome(row), row.expected) << row.label;
}

}  // namespace
