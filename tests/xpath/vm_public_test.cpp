// What the bytecode machine changes at the public evaluation interface:
// answers only the machine gives, index-backed paths that stay right
// across edits of the tree, hand-over to the tree-walker, arithmetic on
// durations and dates, integer division, W3C `//*[n]`, and expressions
// parsed and compiled once however often they run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/records/document.h"
#include "eval_fixture.h"
#include "quorvel.h"
#include "xpath/vm/bytecode_format.h"
#include "xpath/front/parse_state.h"

namespace {

using xptest::DocPtr;
using xptest::ResultPtr;

std::string value_of(const QuorvelXPathResult *r) {
  if (r == nullptr) return "<null>";
  char *s = quorvel_xpath_result_string(r);
  std::string out = s ? s : "<null>";
  quorvel_free_string(s);
  return out;
}

// The result's nodes as names ("text" for other nodes), space-separated.
std::string names_of(const QuorvelXPathResult *r) {
  if (r == nullptr) return "<null>";
  std::string out;
  for (size_t i = 0; i < quorvel_xpath_result_count(r); ++i) {
    if (!out.empty()) out += ' ';
    QuorvelElement *e = quorvel_xpath_result_get(r, i);
    out += e != nullptr ? quorvel_element_name(e) : "node";
  }
  return out;
}

std::string eval(QuorvelDocument *doc, const char *expression) {
  ResultPtr r(quorvel_xpath_eval_versioned(doc, nullptr, expression, 31, nullptr));
  if (r == nullptr) return "<null>";
  if (quorvel_xpath_result_type(r.get()) == QUORVEL_XPATH_NODESET) return names_of(r.get());
  return value_of(r.get());
}

struct Case {
  const char *expression;
  const char *answer;
};

TEST(MachineAnswers, OnlyTheMachineGivesThese) {
  DocPtr doc = xptest::parse("<?p x?><r><a>1</a></r>");
  const Case cases[] = {
      // `/` is the document node, two strings compare as strings, and sum()
      // of a number is that number (these once gave r, true and 0).
      {"/", "node"},  {"'1'='01'", "false"}, {"count(1)", "1"}, {"sum(5)", "5"}, {"7 idiv 2", "3"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.answer) << c.expression;
}

TEST(MachineAnswers, ArithmeticOnDurationsAndDatesFollowsTheEvaluator) {
  DocPtr doc = xptest::parse("<r/>");
  const Case cases[] = {
      {"\"P1Y\" + \"P2M\"", "P1Y2M"},
      {"'PT90M' div 2", "PT45M"},
      {"'2020-01-31' + 'P1D'", "2020-02-01"},
      {"1 + 2", "3"},
      {"'5' * '2'", "<null>"},  // xs:string operands: XPTY0004
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.answer) << c.expression;
  // Typed operands get the tree-walker's answer, whatever it is.
  evaltest::Evaluator walker(doc.get());
  for (const char *expression : {"xs:dayTimeDuration('PT1H') * 2", "-xs:dayTimeDuration('PT1H')",
                                 "xs:date('2020-01-31') + xs:dayTimeDuration('P1D')", "-'PT1H'"}) {
    ResultPtr expected(walker.run(expression));
    EXPECT_EQ(eval(doc.get(), expression), expected ? evaltest::text(expected.get()) : "<null>") << expression;
  }

  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  quorvel_xpath_variable_set_string(vars, "d", "2021-03-01");
  quorvel_xpath_variable_set_string(vars, "dur", "P1M");
  ResultPtr shifted(quorvel_xpath_eval_with_vars(doc.get(), "$d + $dur", vars));
  EXPECT_EQ(value_of(shifted.get()), "2021-04-01");
  quorvel_xpath_variable_set_free(vars);
}

TEST(MachineAnswers, IntegerDivisionTruncatesTheQuotient) {
  DocPtr doc = xptest::parse("<r/>");
  struct Division {
    const char *expression;
    double quotient;
  };
  const Division cases[] = {
      {"7 idiv 2", 3},          {"-7 idiv 2", -3},         {"7 idiv -2", -3},
      {"7.9 idiv 2.5", 3},      {"7 idiv 0.5", 14},        {"2 idiv (1e0 div 0)", 0},
      {"5 mod -3", 2},          {"9223372036854775807 idiv -1", -9223372036854775807.0},
  };
  for (const Division &c : cases) {
    ResultPtr r(quorvel_xpath_eval_versioned(doc.get(), nullptr, c.expression, 31, nullptr));
    ASSERT_NE(r, nullptr) << c.expression;
    EXPECT_EQ(quorvel_xpath_result_number(r.get()), c.quotient) << c.expression;
  }
  // A zero divisor, NaN or an infinite dividend are errors, whose codes the
  // message carries.
  const Case errors[] = {
      {"7 idiv 0", "FOAR0001"},          {"7 idiv 0.0", "FOAR0001"},
      {"7e0 idiv 0", "FOAR0001"},        {"(0e0 div 0) idiv 2", "FOAR0002"},
      {"2 idiv (0e0 div 0)", "FOAR0002"},  {"(1e0 div 0) idiv 2", "FOAR0002"},
  };
  for (const Case &c : errors) {
    ResultPtr r(quorvel_xpath_eval_versioned(doc.get(), nullptr, c.expression, 31, nullptr));
    EXPECT_EQ(r, nullptr) << c.expression;
    const char *message = quorvel_document_last_error(doc.get());
    EXPECT_NE(std::string(message ? message : "").find(c.answer), std::string::npos) << c.expression << ": " << message;
  }
}

TEST(MachineAnswers, IndexedPathsStayRightAcrossEdits) {
  DocPtr doc = xptest::parse(
      "<shop><item id='a1'><name>one</name></item><item id='a7'><name>seven</name></item>"
      "<item id='b1' title='A &amp; B'><name>amp</name></item></shop>");
  ASSERT_NE(doc, nullptr);
  const char *query = "//item[@id='a7']/name";
  EXPECT_EQ(value_of(ResultPtr(quorvel_xpath_eval_versioned(doc.get(), nullptr, query, 31, nullptr)).get()), "seven");
  EXPECT_EQ(doc->element_index, nullptr);  // the first request walks
  EXPECT_EQ(value_of(ResultPtr(quorvel_xpath_eval_versioned(doc.get(), nullptr, query, 31, nullptr)).get()), "seven");
  EXPECT_NE(doc->element_index, nullptr);  // the second builds the index

  QuorvelElement *shop = quorvel_document_root(doc.get());
  QuorvelElement *item = quorvel_element_create(doc.get(), "item");
  QuorvelElement *name = quorvel_element_create(doc.get(), "name");
  ASSERT_EQ(quorvel_element_set_attribute(item, "id", "a7"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(item, quorvel_element_as_node(name)), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(shop, quorvel_element_as_node(item)), QUORVEL_OK);
  EXPECT_EQ(doc->element_index, nullptr);
  ResultPtr both(quorvel_xpath_eval_versioned(doc.get(), nullptr, query, 31, nullptr));
  EXPECT_EQ(quorvel_xpath_result_count(both.get()), 2u);
  EXPECT_NE(doc->element_index, nullptr);  // rebuilt at once

  QuorvelElement *first = quorvel_element_first_child(shop, "item");
  ASSERT_EQ(quorvel_element_set_attribute(first, "id", "a7"), QUORVEL_OK);
  EXPECT_EQ(eval(doc.get(), "count(//item[@id='a7'])"), "3");
  ASSERT_EQ(quorvel_element_set_attribute(first, "id", "zz"), QUORVEL_OK);
  EXPECT_EQ(eval(doc.get(), "count(//item[@id='a7'])"), "2");
  EXPECT_EQ(eval(doc.get(), "count(//item[@id='a1'])"), "0");

  DocPtr fresh = xptest::parse("<r><item title='A &amp; B'/><item title='A &amp;amp; B'/></r>");
  for (int round = 0; round < 3; ++round)
    EXPECT_EQ(eval(fresh.get(), "count(//item[@title='A & B'])"), "1") << round;
  EXPECT_NE(fresh->element_index, nullptr);
}

// A search by name builds the index at its first request (its walk costs
// what the search's own walk costs); a search by attribute walks first and
// builds at the second. Answers are the same either way.
TEST(MachineAnswers, SearchesByNameIndexAtOnceByAttributeAtTheSecond) {
  const char *text = "<r><a id='1'><b/></a><c><a id='2'/></c><b id='1'/></r>";
  struct Step {
    const char *expression;
    const char *answer;
    bool indexed_after;
  };
  const Step by_name[] = {{"count(//a)", "2", true}, {"count(//b)", "2", true}, {"count(//a[@id='1'])", "1", true}};
  const Step by_attribute[] = {
      {"count(//a[@id='1'])", "1", false}, {"count(//a[@id='2'])", "1", true}, {"count(/r//b)", "2", true}};
  for (const auto *steps : {by_name, by_attribute}) {
    DocPtr doc = xptest::parse(text);
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(steps[i].expression);
      EXPECT_EQ(eval(doc.get(), steps[i].expression), steps[i].answer);
      EXPECT_EQ(doc->element_index != nullptr, steps[i].indexed_after);
    }
  }
}

// A child compares by its whole text read as a number: 12abc, abc and the
// empty text are NaN (they once read as 12, 0 and 0), and any child of the
// name may satisfy the comparison, number(c) reading the first only.
TEST(MachineAnswers, ChildComparisonsReadTheWholeNumber) {
  DocPtr doc = xptest::parse(
      "<r><a><price>12abc</price></a><a><price>abc</price></a><a><price/></a><a><price>9</price></a>"
      "<a><price>x</price><price> 11 </price></a></r>");
  QuorvelNode *root = quorvel_element_as_node(quorvel_document_root(doc.get()));
  // The XPath 1.0 rules read a text that is no number as NaN.
  int status = 0;
  ResultPtr kept(quorvel_xpath_eval_versioned(doc.get(), root, "a[price >= 10]", 1, &status));
  EXPECT_EQ(quorvel_xpath_result_count(kept.get()), 1u);
  EXPECT_EQ(value_of(kept.get()), "x 11 ");
  ResultPtr zero(quorvel_xpath_eval_versioned(doc.get(), root, "count(a[price = 0])", 1, &status));
  EXPECT_EQ(value_of(zero.get()), "0");
  ResultPtr first(quorvel_xpath_eval_versioned(doc.get(), root, "count(a[number(price) != 9])", 1, &status));
  EXPECT_EQ(value_of(first.get()), "4");
  // From XPath 2.0 on the untyped "12abc" is cast to xs:double and fails
  // (FORG0001), on the machine's path as on the tree-walker's; number()
  // still gives NaN.
  ResultPtr refused(quorvel_xpath_eval_versioned(doc.get(), root, "a[price >= 10]", 31, nullptr));
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(std::string(quorvel_document_last_error(doc.get())).substr(0, 8), "FORG0001");
  ResultPtr typed_first(quorvel_xpath_eval_versioned(doc.get(), root, "count(a[number(price) != 9])", 31, nullptr));
  EXPECT_EQ(value_of(typed_first.get()), "4");
}

TEST(MachineAnswers, NamespacedDocumentsSelectUnqualifiedNamesOnly) {
  DocPtr doc = xptest::parse("<r xmlns:p='urn:p'><x/><p:x/><y xmlns='urn:d'><x/></y><x/></r>");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(eval(doc.get(), "count(//x)"), "2") << round;
    EXPECT_EQ(eval(doc.get(), "count(/r/descendant::x)"), "2") << round;
  }
  EXPECT_NE(doc->element_index, nullptr);
}

TEST(MachineAnswers, AnUndefinedVariableHandsOverToTheWalker) {
  DocPtr doc = xptest::parse("<r><item id='a'/><item id='b'/></r>");
  ResultPtr r(quorvel_xpath_eval_versioned(doc.get(), nullptr, "//item[@id=$k]", 31, nullptr));
  EXPECT_EQ(r, nullptr);
  EXPECT_STREQ(quorvel_document_last_error(doc.get()), "Variable 'k' not found (no variable set provided)");
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ResultPtr unset(quorvel_xpath_eval_with_vars(doc.get(), "//item[@id=$k]", vars));
  EXPECT_EQ(unset, nullptr);
  quorvel_xpath_variable_set_string(vars, "k", "b");
  ResultPtr set(quorvel_xpath_eval_with_vars(doc.get(), "//item[@id=$k]", vars));
  EXPECT_EQ(quorvel_xpath_result_count(set.get()), 1u);
  quorvel_xpath_variable_set_free(vars);
}

TEST(MachineAnswers, PositionalPredicatesAfterDoubleSlashFollowW3C) {
  DocPtr doc = xptest::parse("<r><a/><b><c/><d/></b><e><f/></e></r>");
  const Case cases[] = {
      {"//*[1]", "r a c f"},
      {"//*[2]", "b d"},
      {"//*[last()]", "r d e f"},
      {"//*[1][self::c]", "c"},
      {"//*[@none]", ""},
      {"/descendant-or-self::*[1]", "r"},
      {"/descendant-or-self::*/b", "b"},
      {"/descendant-or-self::*/r", ""},
      {"(//*)[2]", "a"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.answer) << c.expression;
  // The tree-walker gives the same answers on its own.
  evaltest::Evaluator walker(doc.get());
  for (const Case &c : cases) EXPECT_EQ(names_of(walker.run(c.expression).get()), c.answer) << c.expression;
}

TEST(MachineAnswers, ACachedExpressionIsParsedAndCompiledOnce) {
  DocPtr doc = xptest::parse("<r><once/><once/></r>");
  const char *text = "count(//once) + 0.5 * 2";
  uint64_t parses = xpath_parse_counter(), compiles = xpath_compile_counter();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(eval(doc.get(), text), "3");
  EXPECT_EQ(xpath_parse_counter() - parses, 1u);
  EXPECT_EQ(xpath_compile_counter() - compiles, 1u);

  QuorvelXPathCompiled *compiled = quorvel_xpath_compile_versioned("count(//once) * 10", 31, nullptr);
  parses = xpath_parse_counter();
  compiles = xpath_compile_counter();
  for (int i = 0; i < 4; ++i) {
    ResultPtr r(quorvel_xpath_compiled_eval(compiled, doc.get(), nullptr));
    EXPECT_EQ(value_of(r.get()), "20");
  }
  EXPECT_EQ(xpath_parse_counter() - parses, 0u);
  EXPECT_EQ(xpath_compile_counter() - compiles, 1u);
  quorvel_xpath_compiled_free(compiled);
}

}  // namespace
