// The target expression of xsl:evaluate sees the core functions and the
// extension functions, but none of the functions XSLT defines in the
// standard function namespace (XSLT 3.0 §10.4.1, the list of appendix G):
// a call of one, or a named reference to one, however the name is written,
// is XTDE3160 with the name in the message. The same calls outside the
// target expression, and functions of the same local name in another
// namespace, stay available.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"

namespace {

constexpr const char *kSource = "<doc><item n='1'/><item n='2'/></doc>";

// Each XSLT-defined function with arguments that would be good outside
// xsl:evaluate, and their number.
struct Call {
  const char *name;
  const char *arguments;
  int arity;
};
constexpr Call kXsltDefinedCalls[] = {
    {"accumulator-after", "('a')", 1},        {"accumulator-before", "('a')", 1},
    {"available-system-properties", "()", 0}, {"copy-of", "(.)", 1},
    {"current", "()", 0},                     {"current-group", "()", 0},
    {"current-grouping-key", "()", 0},        {"current-merge-group", "()", 0},
    {"current-merge-key", "()", 0},           {"current-output-uri", "()", 0},
    {"document", "('')", 1},                  {"element-available", "('xsl:evaluate')", 1},
    {"function-available", "('concat')", 1},  {"key", "('k', '1')", 2},
    {"regex-group", "(1)", 1},                {"snapshot", "(.)", 1},
    {"stream-available", "('a.xml')", 1},     {"system-property", "('xsl:version')", 1},
    {"type-available", "('xs:integer')", 1},  {"unparsed-entity-public-id", "('e')", 1},
    {"unparsed-entity-uri", "('e')", 1},
};

std::string evaluated(const std::string &expression) {
  std::string quoted;
  for (char c : expression) quoted += c == '"' ? std::string("&quot;") : std::string(1, c);
  const std::string text = xslttest::stylesheet(
      "<xsl:key name='k' match='item' use='@n'/>"
      "<xsl:template match='/'><r><xsl:evaluate xpath=\"" + quoted + "\" context-item='/doc'/></r></xsl:template>",
      "3.0", "xmlns:fn='http://www.w3.org/2005/xpath-functions' exclude-result-prefixes='fn'");
  return xslttest::outcome_element(xslttest::stylesheet_outcome(text, kSource), "r");
}

TEST(XsltEvaluateFunctions, EveryXsltDefinedFunctionIsUnavailable) {
  for (const Call &call : kXsltDefinedCalls) {
    const std::string name = call.name;
    using xslttest::cat;
    const std::string forms[] = {
        cat({"\"", name, call.arguments, "\""}),
        cat({"\"string((1, fn:", name, call.arguments, ")[1])\""}),
        cat({"\"Q{http://www.w3.org/2005/xpath-functions}", name, call.arguments, "\""}),
        cat({"\"let $f := ", name, "#", std::to_string(call.arity), " return 1\""}),
    };
    for (const std::string &form : forms) {
      EXPECT_EQ(evaluated(form), "ERR XTDE3160") << form;
      EXPECT_NE(std::string(quorvel_last_error() ? quorvel_last_error() : "").find(cat({name, "()"})), std::string::npos)
          << form << ": " << quorvel_last_error();
    }
  }
}

struct Row {
  const char *xpath;
  const char *expected;
};

TEST(XsltEvaluateFunctions, OtherFunctionsStayAvailable) {
  constexpr Row kRows[] = {
      {"'count(item)'", "<r>2</r>"},                                  // a core function
      {"'string-join(for $i in item return $i/@n, \"-\")'", "<r>1-2</r>"},
      {"'map:size(map{1:2})'", "<r>1</r>"},                           // map functions are core functions
      {"'deep-equal(1, 1)'", "<r>true</r>"},
      {"concat(\"key('k', '\", 1, \"')\")", "ERR XTDE3160"},          // a computed text is checked the same
      {"'&quot;key(1)&quot;'", "<r>key(1)</r>"},                      // a name inside a string is no call
      {"'1 +'", "ERR XTDE3160"},                                      // no XPath expression at all
      {"'(1, 2'", "ERR XTDE3160"},
  };
  for (const Row &row : kRows) EXPECT_EQ(evaluated(row.xpath), row.expected) << row.xpath;
}

// Outside the target expression the same functions keep working.
TEST(XsltEvaluateFunctions, TheStylesheetItselfStillCallsThem) {
  const std::string text = xslttest::stylesheet(
      "<xsl:key name='k' match='item' use='@n'/><xsl:template match='/'><r><xsl:value-of "
      "select=\"key('k', '2')/@n, system-property('xsl:version')\"/>/<xsl:evaluate xpath=\"'1 + 1'\"/></r>"
      "</xsl:template>",
      "3.0");
  EXPECT_EQ(xslttest::outcome_element(xslttest::stylesheet_outcome(text, kSource), "r"), "<r>2 3.0/2</r>");
}

}  // namespace
