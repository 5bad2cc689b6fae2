// Evaluation with an absent focus (XPath 3.1 §2.1.2: the context item,
// position and size are absent, as in a static expression of a stylesheet
// or xsl:evaluate without a context item): what reads the focus fails with
// XPDY0002, taken or not by the machine, and what does not still answers,
// with focus set by a predicate, a map or a path over a value.
#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "xpath/entry/compiled.h"

namespace {

std::string absent(QuorvelDocument *doc, const char *expression, QuorvelXPathVariableSet *vars) {
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  if (compiled == nullptr) return "SYNTAX";
  QuorvelXPathResult *result = quorvel_xpath_compiled_eval_ctx(compiled, doc, nullptr, nullptr, vars, 0, 0, nullptr,
                                                               false, true, false, true);
  std::string shown = formstest::show(doc, result);
  quorvel_xpath_compiled_free(compiled);
  // A failure is told by its code alone.
  if (shown.rfind("NULL: ", 0) == 0) return shown.substr(6, 8);
  return shown;
}

TEST(AbsentFocus, WhatReadsTheFocusFailsWhatDoesNotAnswers) {
  xptest::DocPtr doc = xptest::parse("<r><a>1</a><a>2</a></r>");
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "n", 3), 0);
  const formstest::Case cases[] = {
      // The focus read directly, by a path or by a function's default.
      {".", "XPDY0002"},
      {". = 1", "XPDY0002"},
      {"a", "XPDY0002"},
      {"a/b", "XPDY0002"},
      {"@x", "XPDY0002"},
      {"..", "XPDY0002"},
      {"/", "XPDY0002"},
      {"//a", "XPDY0002"},
      {"position()", "XPDY0002"},
      {"last()", "XPDY0002"},
      {"fn:position()", "XPDY0002"},
      {"count(.)", "XPDY0002"},
      {"name()", "XPDY0002"},
      {"string()", "XPDY0002"},
      {"fn:string-length()", "XPDY0002"},
      {"normalize-space()", "XPDY0002"},
      {"number()", "XPDY0002"},
      {"local-name()", "XPDY0002"},
      {"root()", "XPDY0002"},
      {"generate-id()", "XPDY0002"},
      {"lang('en')", "XPDY0002"},
      {"id('x')", "XPDY0002"},
      {"$n + position()", "XPDY0002"},
      // A branch not taken reads nothing.
      {"if ($n = 3) then 'yes' else .", "yes"},
      {"true() or .", "true"},
      // No focus needed, or one given inside the expression.
      {"1 + 1", "2"},
      {"$n * 2", "6"},
      {"(1, 2, 3)[. > 1]", "N2|N3"},
      {"(4, 5)[position() = last()]", "N5"},
      {"(1, 2) ! (. * 10)", "N10|N20"},
      {"for $i in 1 to 2 return $i", "N1|N2"},
      {"count((1, 2, 3)[.])", "3"},
      {"string-length('abc')", "3"},
      {"name(())", ""},
      {"string((1, 2)[2])", "2"},
  };
  for (const formstest::Case &c : cases) EXPECT_EQ(absent(doc.get(), c.expression, vars), c.expected) << c.expression;
  quorvel_xpath_variable_set_free(vars);
}

TEST(AbsentFocus, AContextNodeGivenIsTheFocusAsBefore) {
  xptest::DocPtr doc = xptest::parse("<r><a>1</a><a>2</a></r>");
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile("count(//a) * 10 + position()");
  ASSERT_NE(compiled, nullptr);
  QuorvelNode *root = xptest::node_of(xptest::element_named(doc.get(), "r"));
  // With a node the flag changes nothing; without one and without the flag
  // the document node is the focus.
  EXPECT_EQ(formstest::show(doc.get(), quorvel_xpath_compiled_eval_ctx(compiled, doc.get(), root, nullptr, nullptr, 2,
                                                                       3, nullptr, false, true, false, true)),
            "22");
  EXPECT_EQ(formstest::show(doc.get(), quorvel_xpath_compiled_eval_ctx(compiled, doc.get(), nullptr, nullptr, nullptr,
                                                                       1, 1, nullptr, false, true, false, false)),
            "21");
  quorvel_xpath_compiled_free(compiled);
}

}  // namespace
