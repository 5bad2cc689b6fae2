// The grammar of patterns (XSLT 3.0 §5.5.2): every form a pattern may take
// compiles, in each place a pattern is written (xsl:template, xsl:key,
// xsl:number); the forms outside it are refused when
// the stylesheet compiles, with XTSE0340 at the start of the message.
// Saxon-HE answers the same for each row (it also reads "a/." as
// "a/self::node()", which is kept).
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

// Puts each pattern of two tables into a stylesheet, runs it over a one-element document and
// judges the outcome string. The pattern goes through escaped and then template_sheet, which
// supplies the key, variables and prefixes that the rows refer to, so that a refusal is due to the
// pattern's form and not to an undeclared name. Accepted rows must produce output, while refused
// rows must give the error code and be quoted in the message. A last test tries the same refusal
// in xsl:key and xsl:number.
constexpr const char *kAccepted[] = {
    "a", "/", "//a", "a/b//c", "@x", "a|b", "a union b", "a intersect b", "a except b", "(a|b)/c", "a/(b|c)",
    "(/)[doc]", "(a)[1]", "$x", "$x//a[1]", "$x[1]/a", "doc('a.xml')//b", "doc('a.xml')[1]", "key('k', 'v')",
    "key('k', $v)/a", "key('k', 42)", "id('x')", "id($v, $x)", "element-with-id('a')", "root()", "fn:root()",
    "Q{http://www.w3.org/2005/xpath-functions}key('k', 1)", "element(foo)", "document-node(element(a))",
    "attribute(*, xs:string)", "namespace::*", "namespace-node()", "child::a/descendant::b", "self::node()",
    "descendant-or-self::x", "attribute::p:*", ".", ".[. instance of xs:integer]", ".[1][2]", "p:*", "*:a",
    "Q{urn:x}*", "Q{urn:x}a", "Q{}*", "div", "div/p", "and/or/mod", "attribute", "child", "union", "a[b[c]]",
    "processing-instruction('x')", "text()", "comment()|node()", "node()[not(self::x)]", "/ | a", "a[1][@x]/b",
    "a/.", "a[ (: comment :) 1]", "a[../b]", "a[ancestor::c]", "*[boolean(.)]/b"};

// The pattern is also searched for in the error message, so it is written here unescaped; the
// reason only labels a failure.
struct Refused {
  const char *pattern;
  const char *why;
};

constexpr Refused kRefused[] = {
    {"/[doc]", "a predicate on \"/\""},
    {"element(foo) | .[. instance of xs:integer]", "\".\" inside a union"},
    {"a | .", "\".\" inside a union"},
    {"copy-of($x)//a", "a function other than doc, id, element-with-id, key, root"},
    {"f:special(.)", "a function other than doc, id, element-with-id, key, root"},
    {"key('k', 40+2)//a", "an argument that is no variable or literal"},
    {"doc(concat('a', '.xml'))", "an argument that is no variable or literal"},
    {"/key('k', 42)//a", "a call that is not at the start"},
    {"a/f()", "a call that is not at the start"},
    {"parent::a", "the parent axis"},
    {"../a", "the parent axis, abbreviated"},
    {"a/..", "the parent axis, abbreviated"},
    {"ancestor::x", "a reverse axis"},
    {"following-sibling::x", "the following-sibling axis"},
    {"$x + 1", "an arithmetic expression"},
    {"a = 1", "a comparison"},
    {"1", "a literal"},
    {"'s'", "a literal"},
    {"()", "an empty parenthesis"},
    {"(a|b", "an unclosed parenthesis"},
};

// The pattern under test sits in mode "m", which nothing applies. The output comes from the other
// template, for "/", so an accepted row is compiled but need not match anything in the document.
std::string template_sheet(const std::string &pattern) {
  return xslttest::stylesheet("<xsl:key name=\"k\" match=\"*\" use=\"1\"/><xsl:variable name=\"x\" select=\"/\"/>"
                              "<xsl:variable name=\"v\" select=\"1\"/><xsl:template match=\"" +
                                  pattern + "\" mode=\"m\"/><xsl:template match=\"/\"><out/></xsl:template>",
                              "3.0",
                              "xmlns:p=\"urn:p\" xmlns:f=\"urn:f\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                              "xmlns:fn=\"http://www.w3.org/2005/xpath-functions\"");
}

// Only apostrophes are replaced, so 'k' becomes &apos;k&apos;. The result is placed in a
// double-quoted attribute, so a pattern added to the tables must not contain a double quote, "&"
// or "<".
std::string escaped(const std::string &pattern) {
  std::string out;
  for (char c : pattern) out += c == '\'' ? std::string("&apos;") : std::string(1, c);
  return out;
}

TEST(PatternGrammar, EveryFormOfPatternCompiles) {
  for (const char *pattern : kAccepted) {
    std::string outcome = xslttest::stylesheet_outcome(template_sheet(escaped(pattern)), "<doc/>");
    EXPECT_EQ(outcome.rfind("ERR", 0), std::string::npos) << pattern << ": " << outcome;
    // The space after "out" is expected because a literal result element carries the namespace
    // declarations in scope, which follow its name.
    EXPECT_NE(outcome.find("<out "), std::string::npos) << pattern << ": " << outcome;
  }
}

TEST(PatternGrammar, FormsOutsideTheGrammarAreStaticErrors) {
  for (const Refused &r : kRefused) {
    std::string text = template_sheet(escaped(r.pattern));
    EXPECT_EQ(xslttest::stylesheet_outcome(text, "<doc/>"), "ERR XTSE0340") << r.pattern << " (" << r.why << ")";
    // The message may be null, and a std::string must not be built from a null pointer.
    std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    // The message holds the pattern as the XML parser delivers it, with real apostrophes, so the
    // unescaped text from the table is the one to look for.
    EXPECT_NE(message.find(r.pattern), std::string::npos) << message;
  }
}

// The same check holds wherever a pattern is written.
TEST(PatternGrammar, CheckedInEveryPatternAttribute) {
  // The first row covers the match of a key, the others the count and from of xsl:number, which
  // are refused although they stand inside a template body.
  const char *places[] = {
      "<xsl:key name=\"k2\" match=\"parent::a\" use=\".\"/>",
      "<xsl:template match=\"/\"><xsl:number count=\"ancestor::a\"/></xsl:template>",
      "<xsl:template match=\"/\"><xsl:number from=\"a/..\"/></xsl:template>",
  };
  for (const char *place : places)
    EXPECT_EQ(xslttest::stylesheet_outcome(xslttest::stylesheet(std::string("<xsl:variable name=\"x\" select=\"1\"/>") +
                                                                     place,
                                                                 "3.0"),
                                           "<doc/>"),
              "ERR XTSE0340")
        << place;
}

}  // namespace
