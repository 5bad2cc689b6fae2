// Binding and control forms: for, let, some, every, if, switch, the simple
// map and sequences, and that every binding puts back what it hid.
#include <gtest/gtest.h>

#include "forms_fixture.h"

namespace {

using formstest::Case;
using formstest::eval;

const char *kDoc = "<r><a>3</a><a>1</a><a>2</a><b x='1'/></r>";

TEST(BindingForms, Table) {
  const Case cases[] = {
      // A for keeps the kind of what it returns (numbers used to become texts).
      {"for $x in (1, 2, 3) return $x * 2", "N2|N4|N6"},
      {"for $x at $i in //a return $i", "N1|N2|N3"},
      {"for $x in //nothing return 1", ""},
      {"for $x in //a return $x", "<a>|<a>|<a>"},
      {"for $x in (1, 2), $y in (10, 20) return $x + $y", "N11|N21|N12|N22"},
      {"for $x in //a order by $x return string($x)", "1|2|3"},
      {"for $x in //a order by number($x) descending return string($x)", "3|2|1"},
      {"for $x in ('b', 'a', 'c') order by $x return $x", "a|b|c"},
      {"for $x in ('10', '9') order by string($x) return $x", "10|9"},
      {"for $x in ('10', '9') order by $x return $x", "9|10"},
      {"for $x in (10, 9) order by $x return $x", "N9|N10"},
      {"for $x in (3, 1, 2) where $x > 1 return $x", "N3|N2"},
      {"let $a := 1, $b := $a + 1 return $b", "N2"},  // an exact integer, bound as its carrier
      {"let $s := //a return count($s)", "3"},
      {"let $t := 'x' return concat($t, $t)", "xx"},
      {"some $x in (1, 2) satisfies $x = 2", "true"},
      {"some $x in (1, 2) satisfies $x = 3", "false"},
      {"every $x in () satisfies false()", "true"},
      {"some $x in () satisfies true()", "false"},
      {"every $x in //a satisfies $x > 0", "true"},
      {"some $x in (1, 2), $y in (3, 4) satisfies $x + $y = 6", "true"},
      {"every $x in (1, 2), $y in (3, 4) satisfies $x + $y < 6", "false"},
      {"some $x in (1, 2) satisfies $nope", "NULL: XPST0008: Undefined variable: nope"},
      {"if (1) then 'y' else 'n'", "y"},
      {"if (()) then 'y' else 'n'", "n"},
      {"if (1) then 'y' else $undefined", "y"},
      {"switch (2) case 1 return 'a' case 2 return 'b' default return 'c'", "b"},
      {"switch ('z') case 'a' return 1 default return 'd'", "d"},
      {"switch ('2') case 2 return 'num' default return 'd'", "num"},
      {"switch ('2') case (//a/text()) return 'in' default return 'out'", "in"},
      {"(1, 'a', true())", "N1|a|Btrue"},
      {"()", ""},
      {"(//a, 5)", "<a>|<a>|<a>|N5"},
      {"count((//a)!name())", "3"},
      {"(//a)!string(.)", "3|1|2"},
      {"1!.", "N1"},  // an atomic value on the left is the item mapped
      {"//a ! (., .)", "<a>|<a>|<a>|<a>|<a>|<a>"},
  };
  xptest::DocPtr doc = xptest::parse(kDoc);
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

TEST(BindingForms, SwitchWithoutMatchOrDefaultIsEmpty) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc.get(), nullptr, "switch (5) case 1 return 'a' default return ()", 31, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(quorvel_xpath_result_count(r), 0u);
  quorvel_xpath_result_free(r);
}

// Every form hides an outer variable of the same name, of any kind, and
// puts it back unchanged; a set it was given keeps its entries and order.
TEST(BindingForms, OuterVariablesComeBack) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "a", 7), 0);
  ASSERT_EQ(quorvel_xpath_variable_set_string(vars, "x", "outer"), 0);
  ASSERT_EQ(quorvel_xpath_variable_set_boolean(vars, "i", 1), 0);
  // $a comes back as it was bound: the setter's number is an xs:double, a
  // typed item (shown "O7") beside the untyped numbers of the literals.
  const Case cases[] = {
      {"(let $a := 1, $b := $a + 1 return $b, $a)", "N2|O7"},
      {"(for $x at $i in (5, 6) return $x, $x, $i)", "N5|N6|outer|Btrue"},
      {"(some $x in (1, 2) satisfies $x = 2, $x)", "Btrue|outer"},
      {"(every $a in (1) satisfies $a = 1, $a)", "Btrue|O7"},
      {"let $a := 'inner' return (for $a in (1, 2) return $a, $a)", "N1|N2|inner"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression, vars), c.expected) << c.expression;
  EXPECT_EQ(eval(doc.get(), "concat($a, $x, $i)", vars), "7outertrue");
  quorvel_xpath_variable_set_free(vars);
}

TEST(BindingForms, AFailingBodyStillRestores) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "x", 4), 0);
  // A failing return fails the for instead of dropping items silently.
  EXPECT_EQ(eval(doc.get(), "for $x in (1, 2) return $x + $missing", vars), "NULL: XPST0008: Undefined variable: missing");
  EXPECT_EQ(quorvel_xpath_eval_with_vars(doc.get(), "let $x := 1 return $missing", vars), nullptr);
  EXPECT_EQ(eval(doc.get(), "$x", vars), "4");
  quorvel_xpath_variable_set_free(vars);
}

}  // namespace

// A number bound through the setter is an xs:double whatever its value; an
// integer bound as one stays an xs:integer. Both still count as positions
// and in arithmetic.
TEST(BindingForms, SetterNumbersAreDoubles) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "d", 5.0), 0);
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "h", 2.5), 0);
  ASSERT_EQ(quorvel_xpath_variable_set_integer(vars, "i", 5), 0);
  const Case cases[] = {
      {"$d instance of xs:double", "true"},
      {"$d instance of xs:integer", "false"},
      {"$d instance of xs:decimal", "false"},
      {"$h instance of xs:double", "true"},
      {"$i instance of xs:integer", "true"},
      {"$i instance of xs:double", "false"},
      {"string($d)", "5"},
      {"$d + 1", "6"},
      {"$d idiv 2", "2"},
      {"count((//a)[$d - 3])", "1"},
      {"let $d := 1 return $d instance of xs:integer", "true"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression, vars), c.expected) << c.expression;
  quorvel_xpath_variable_set_free(vars);
}
