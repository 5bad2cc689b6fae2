// Errors a stylesheet raises carry their W3C code at the start of the
// message, and each is raised at its phase: static errors when the
// stylesheet compiles, dynamic errors when it runs.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

// Wraps the body in a stylesheet element, pasted in unescaped, so it must already be well-formed
// XML. The prefixes a and b are bound to the same URI on purpose: a:t and b:t are then one
// expanded name, which the rows on duplicate templates and key names depend on.
std::string sheet(const std::string &body, const char *version = "3.0") {
  // Excluding all prefixes keeps the xs, a and b declarations off literal result elements. Without
  // it the start tag would carry them, and an expected text such as <o>1</o> would not be found.
  return std::string("<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='") + version +
         "' xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:a='urn:a' xmlns:b='urn:a' exclude-result-prefixes='#all'>" + body +
         "</xsl:stylesheet>";
}

struct Case {
  const char *why;
  // Owned, because most rows build it at run time through sheet(); the tables are therefore const
  // and not constexpr.
  std::string stylesheet;
  // Error forms must equal the whole outcome, while a result text only has to occur somewhere in
  // it.
  const char *expected;  // "compile CODE", "run CODE", or the result text
};

// Runs the stylesheet over a source whose two i elements hold 1 and 2, the values seen in the
// expected results. The last two arguments are the prefixes put before an error code, one for each
// phase, so a right code raised in the wrong phase still fails.
void check(const Case &c) {
  std::string outcome = xslttest::stylesheet_outcome(c.stylesheet, "<doc><i>1</i><i>2</i></doc>", "compile ", "run ");
  // The branch follows what happened, not what the row expects. An unexpected error is compared
  // whole with the result text and fails; an unexpected success is searched for "run CODE" or
  // "compile CODE" and fails too.
  if (outcome.rfind("compile ", 0) == 0 || outcome.rfind("run ", 0) == 0) EXPECT_EQ(outcome, c.expected) << c.why;
  else EXPECT_NE(outcome.find(c.expected), std::string::npos) << c.why << "\n got: " << outcome;
}

// A key name is an expression value, so a bad one shows only at run time, whereas duplicate
// template names are found at compile time. In the computed row, concat gives 'b:k', which
// resolves to the key declared as a:k; the value '2' matches one i, hence <o>1</o>.
TEST(ErrorCodes, KeysAndNamedTemplates) {
  const Case cases[] = {
      {"key() naming no xsl:key", sheet("<xsl:template match='/'><o><xsl:value-of select=\"key('none', 'x')\"/></o>"
                                        "</xsl:template>"),
       "run XTDE1260"},
      {"key() with a name that is no QName",
       sheet("<xsl:key name='k' match='i' use='.'/><xsl:template match='/'><o>"
             "<xsl:value-of select=\"count(key('1k', '1'))\"/></o></xsl:template>"),
       "run XTDE1260"},
      {"key() with a computed name of a declared key, through another prefix of its namespace",
       sheet("<xsl:key name='a:k' match='i' use='.'/><xsl:template match='/'><o>"
             "<xsl:value-of select=\"count(key(concat('b', ':k'), '2'))\"/></o></xsl:template>"),
       "<o>1</o>"},
      {"two templates of one name in one module",
       sheet("<xsl:template name='t'/><xsl:template name='t'/><xsl:template match='/'><o/></xsl:template>"),
       "compile XTSE0660"},
      {"two prefixes of one namespace make one template name",
       sheet("<xsl:template name='a:t'/><xsl:template name='b:t'/><xsl:template match='/'><o/></xsl:template>"),
       "compile XTSE0660"},
      {"one local name in two namespaces is two names",
       sheet("<xsl:template name='a:t'>1</xsl:template><xsl:template name='t'>2</xsl:template>"
             "<xsl:template match='/'><o><xsl:call-template name='t'/></o></xsl:template>"),
       "<o>2</o>"},
  };
  // EXPECT macros do not stop the test, so the remaining rows still run after a failure.
  for (const Case &c : cases) check(c);
}

// Several rows fix the phase as well as the code: the undeclared variable is expected at run time
// despite its static XPST code, and the unknown prefixes are assembled with concat. For error()
// with a QName, only the local part BAD1 is reported. The extension element row writes its own
// root, since sheet() declares no extension prefix.
TEST(ErrorCodes, MessagesOfCommonFailuresBeginWithTheirCode) {
  const Case cases[] = {
      {"error() without arguments", sheet("<xsl:template match='/'><o><xsl:value-of select='error()'/></o>"
                                          "</xsl:template>"),
       "run FOER0000"},
      {"error() with its own code",
       sheet("<xsl:template match='/'><o><xsl:value-of select=\"error(QName('urn:app', 'app:BAD1'), 'no')\"/></o>"
             "</xsl:template>"),
       "run BAD1"},
      {"error() with a string where the QName belongs",
       sheet("<xsl:template match='/'><o><xsl:value-of select=\"error('no')\"/></o></xsl:template>"), "run XPTY0004"},
      {"a variable nothing declares, in a template", sheet("<xsl:template match='/'><o><xsl:value-of select='$none'/>"
                                                             "</o></xsl:template>"),
       "run XPST0008"},
      {"a global that needs itself", sheet("<xsl:variable name='v' select='$w'/><xsl:variable name='w' select='$v'/>"
                                             "<xsl:template match='/'><o><xsl:value-of select='$v'/></o></xsl:template>"),
       "run XTDE0640"},
      {"a union of atomic values",
       sheet("<xsl:template match='/'><o><xsl:value-of select=\"count(1 | 'x')\"/></o></xsl:template>"), "run XPTY0004"},
      {"xsl:element with a prefix nothing declares",
       sheet("<xsl:template match='/'><xsl:element name='{concat(\"q\", \":x\")}'/></xsl:template>"), "run XTDE0830"},
      {"xsl:attribute with a prefix nothing declares",
       sheet("<xsl:template match='/'><o><xsl:attribute name='{concat(\"q\", \":x\")}'/></o></xsl:template>"),
       "run XTDE0860"},
      {"an extension element without xsl:fallback, once instantiated",
       std::string("<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='2.0' "
                   "xmlns:e='urn:ext' extension-element-prefixes='e'><xsl:template match='/'><o><e:none/></o>"
                   "</xsl:template></xsl:stylesheet>"),
       "run XTDE1450"},
  };
  for (const Case &c : cases) check(c);
}

// The current template rule is cleared by for-each, for-each-group and analyze-string, kept by
// call-template and set anew by apply-templates. In the [1][2] row, each i gets its own rule
// again, and next-match falls through to the built-in rules, which output the text 1 and then 2
// between the brackets.
TEST(ErrorCodes, CurrentTemplateRuleAbsent) {
  const Case cases[] = {
      {"xsl:apply-imports inside xsl:for-each",
       sheet("<xsl:template match='/'><o><xsl:for-each select='.'><xsl:apply-imports/></xsl:for-each></o>"
             "</xsl:template>"),
       "run XTDE0560"},
      {"xsl:next-match inside xsl:for-each-group",
       sheet("<xsl:template match='/'><o><xsl:for-each-group select='//i' group-by='.'><xsl:next-match/>"
             "</xsl:for-each-group></o></xsl:template>"),
       "run XTDE0560"},
      {"xsl:next-match inside xsl:analyze-string",
       sheet("<xsl:template match='/'><o><xsl:analyze-string select='\"ab\"' regex='a'><xsl:matching-substring>"
             "<xsl:next-match/></xsl:matching-substring></xsl:analyze-string></o></xsl:template>"),
       "run XTDE0560"},
      {"xsl:apply-imports in a global variable",
       sheet("<xsl:variable name='g'><a><xsl:apply-imports/></a></xsl:variable>"
             "<xsl:template match='/'><o><xsl:value-of select='$g'/></o></xsl:template>"),
       "run XTDE0560"},
      {"a named template called from a for-each keeps the rule absent",
       sheet("<xsl:template name='n'><xsl:apply-imports/></xsl:template>"
             "<xsl:template match='/'><o><xsl:for-each select='.'><xsl:call-template name='n'/></xsl:for-each></o>"
             "</xsl:template>"),
       "run XTDE0560"},
      {"a rule matched inside a for-each has its own current rule again",
       sheet("<xsl:template match='i'>[<xsl:next-match/>]</xsl:template>"
             "<xsl:template match='/'><o><xsl:for-each select='//i'><xsl:apply-templates select='.'/></xsl:for-each>"
             "</o></xsl:template>"),
       "<o>[1][2]</o>"},
      {"a named template called from a rule keeps that rule",
       sheet("<xsl:template name='n'><xsl:next-match/></xsl:template>"
             "<xsl:template match='i'>(<xsl:call-template name='n'/>)</xsl:template>"
             "<xsl:template match='/'><o><xsl:apply-templates select='//i'/></o></xsl:template>"),
       "<o>(1)(2)</o>"},
  };
  for (const Case &c : cases) check(c);
}

TEST(ErrorCodes, StylesheetWithoutVersion) {
  // Both root names are accepted spellings of the same element, so the missing version must be
  // reported for each.
  for (const char *root : {"stylesheet", "transform"}) {
    // Written out by hand because sheet() always adds a version attribute.
    std::string text = std::string("<xsl:") + root +
                       " xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:template match='/'><o/></xsl:template>"
                       "</xsl:" + root + ">";
    // The root name doubles as the failure label, telling which spelling failed.
    check({root, text, "compile XTSE0010"});
  }
}

}  // namespace
