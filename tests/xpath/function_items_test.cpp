// Function items: inline functions, named references, dynamic calls and
// applying an item to argument texts.
#include <gtest/gtest.h>

#include <cstring>

#include "core/records/document.h"
#include "forms_fixture.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/eval/function_items.h"

namespace {

using formstest::Case;
using formstest::eval;

const char *kDoc = "<r><a>1</a><a>2</a></r>";

TEST(FunctionItems, Table) {
  const Case cases[] = {
      {"function($x) { $x + 1 }(2)", "3"},
      {"let $f := concat#3 return $f('a', 'b', 'c')", "abc"},
      {"let $f := function($a) { $a } return $f(())", ""},
      {"let $f := function($a, $b) { concat($a, '-', $b) } return $f('x', 'y')", "x-y"},
      {"let $f := function($n) { count($n) } return $f(//a)", "2"},
      {"let $f := upper-case#1 return $f('q')", "Q"},
      {"let $f := 'not a function' return $f(1)", "NULL: XPTY0004: the target of a dynamic function call is not a single function item"},
      {"let $f := function() { 7 } return ($f(), $f())", "N7|N7"},
      // Arguments are evaluated before any parameter is bound.
      {"let $x := 5 return function($x, $y) { $x * 10 + $y }($x + 1, $x)", "65"},
      {"let $add := function($a, $b) { $a + $b } return for $i in (1, 2) return $add($i, 10)", "N11|N12"},
  };
  xptest::DocPtr doc = xptest::parse(kDoc);
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
  QuorvelXPathResult *item = quorvel_xpath_eval_versioned(doc.get(), nullptr, "function($x) { $x }", 31, nullptr);
  EXPECT_EQ(quorvel_xpath_result_type(item), QUORVEL_XPATH_FUNCTION);
  quorvel_xpath_result_free(item);
}

// An inline function's body and the clauses of try/catch are enclosed
// expressions (XPath 3.1 EnclosedExpr): a comma list is one sequence, and
// `{}` the empty sequence.
TEST(FunctionItems, EnclosedBodies) {
  const Case cases[] = {
      {"function($x) { $x, $x * 2 }(3)", "N3|N6"},
      {"count(function() { }())", "0"},
      {"for-each((1, 2), function($x) { $x, 0 })", "N1|N0|N2|N0"},
      {"let $f := function($a as xs:integer) as xs:integer* { $a, $a + 1 } return $f(4)", "N4|N5"},
      {"(function($n) { $n/text(), name($n) })(//a[2])", "2|a"},
      {"try { 1, 2 } catch * { 3, 4 }", "N1|N2"},
      {"try { 'z' cast as xs:integer, 1 } catch * { 3, 4 }", "N3|N4"},
      {"count(try { } catch * { 1 })", "0"},
  };
  xptest::DocPtr doc = xptest::parse(kDoc);
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

// A parameter hides an outer variable of the same name whatever its kind,
// and every parameter, however many there are, puts it back.
TEST(FunctionItems, ParametersRestoreOuterVariables) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "x", 42), 0);
  ASSERT_EQ(quorvel_xpath_variable_set_string(vars, "p17", "outer"), 0);
  // The outer $x, a number bound through the setter, is a typed xs:double.
  EXPECT_EQ(eval(doc.get(), "(function($x) { $x * 2 }(3), $x)", vars), "N6|O42");
  std::string params, args;
  for (int i = 1; i <= 17; ++i) {
    params += (i > 1 ? ", $p" : "$p") + std::to_string(i);
    args += (i > 1 ? ", " : "") + std::to_string(i);
  }
  std::string call = "(function(" + params + ") { $p17 }(" + args + "), $p17)";
  // The argument keeps its kind as a number (it used to arrive as text).
  EXPECT_EQ(eval(doc.get(), call.c_str(), vars), "N17|outer");
  EXPECT_EQ(vars->count, 2u);
  quorvel_xpath_variable_set_free(vars);
}

TEST(FunctionItems, ApplyingToArgumentTexts) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  XPathEvalContext ctx;
  ASSERT_TRUE(xpath_context_build(&ctx, doc.get(), nullptr));
  auto apply = [&](const char *function, std::vector<const char *> args) {
    QuorvelXPathResult *f = quorvel_xpath_eval_versioned(doc.get(), nullptr, function, 31, nullptr);
    EXPECT_NE(f, nullptr) << function;
    std::string text = xptest::take(op_node_raw_text(f->value.nodes->items[0]));
    std::vector<char *> argv;
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    QuorvelXPathResult *r = xpath_call_function_item(&ctx, text.c_str(), argv.data(), argv.size());
    quorvel_xpath_result_free(f);
    return formstest::show(doc.get(), r);
  };
  EXPECT_EQ(apply("concat#2", {"\x03N5", "\x03" "Btrue"}), "5true");
  EXPECT_EQ(apply("concat#2", {"\x03" "E", "x"}), "x");
  // An array argument stays one array: string-join atomizes it to its
  // members, count sees one item.
  QuorvelXPathResult *array = quorvel_xpath_eval_versioned(doc.get(), nullptr, "['a', 'b']", 31, nullptr);
  ASSERT_NE(array, nullptr);
  std::string array_text = xptest::take(op_node_raw_text(array->value.nodes->items[0]));
  quorvel_xpath_result_free(array);
  EXPECT_EQ(apply("string-join#2", {array_text.c_str(), "+"}), "a+b");
  EXPECT_EQ(apply("count#1", {array_text.c_str()}), "1");
  EXPECT_EQ(apply("array:size#1", {array_text.c_str()}), "2");
  // Two parameters, one argument: the second is the empty sequence.
  EXPECT_EQ(apply("function($a, $b) { count($b) }", {"x"}), "0");
  EXPECT_EQ(apply("function($a) { $a }", {"\x03N5"}), "N5");
  EXPECT_EQ(xpath_call_function_item(&ctx, "not a function", nullptr, 0), nullptr);
  xpath_context_cleanup(&ctx);
}

}  // namespace
