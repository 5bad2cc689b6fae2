// Operators on the tree-walking evaluator: comparisons (general, value,
// durations, times, node sets), arithmetic (numbers, durations, idiv
// edges), ranges, concatenation and the node-set operators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eval_fixture.h"
#include "xpath/context/operators.h"

namespace {

using evaltest::items;
using evaltest::text;

constexpr char kDoc[] = "<r><a>x</a><a>y</a><b>2</b><b>10</b><c/></r>";

struct ValueCase {
  const char *expr;
  const char *expected;  // the string value of the result
};

void PrintTo(const ValueCase &c, std::ostream *out) { *out << c.expr; }

const ValueCase kValueCases[] = {
    // General and value comparisons.
    {"1 = 1.0", "true"},
    {"1 eq 1", "true"},
    {"'abc' = 'abc'", "true"},
    {"'abc' ne 'abd'", "true"},
    // Ordering compares strings as strings (XPath 3.1 §3.7.2; the version-1
    // entry keeps the XPath 1.0 numbers, see xpath10_rules_test).
    {"'a' < 'b'", "true"},
    {"'10' > '9'", "false"},
    {"2 >= 2", "true"},
    {"1 < 0e0 div 0", "false"},
    {"0e0 div 0 != 0e0 div 0", "true"},
    {"0e0 div 0 = 0e0 div 0", "false"},
    // Durations and times compare by value.
    {"'PT60S' = 'PT1M'", "true"},
    {"'P1Y' = 'P12M'", "true"},
    {"'PT0S' = 'P0M'", "true"},
    {"'P1Y' = 'PT1S'", "false"},
    {"'P1Y' != 'PT1S'", "true"},
    {"'PT1H' < 'PT61M'", "true"},
    {"'24:00:00' = '00:00:00'", "true"},
    {"'10:00:00+02:00' = '08:00:00Z'", "true"},
    {"'2024-01-02' > '2024-01-01'", "true"},
    // Node sets against values and node sets.
    {"//a = 'x'", "true"},
    {"//a != 'x'", "true"},
    {"//a = 'z'", "false"},
    {"//missing = 'x'", "false"},
    {"//missing != 'x'", "false"},
    // Against a boolean each node's value is cast to xs:boolean (XPath 2.0
    // §3.5.2): none of an empty set compares, 'x' is no boolean (FORG0001).
    // XPath 1.0 compares the set's own boolean (xpath10_rules_test).
    {"//missing = (1 = 2)", "false"},
    {"//a = (1 = 1)", "<null>"},
    {"//b > 5", "true"},
    {"//b < 2", "false"},
    {"5 < //b", "true"},
    {"//b = 2", "true"},
    {"//b = 2.0", "true"},
    {"//b = '2.0'", "false"},
    {"//a = //a", "true"},
    {"//a != //a", "true"},
    {"//b[1] < //b[2]", "false"},  // untyped against untyped: "2" > "10"
    {"//b[1] < 10", "true"},
    {"//c = ''", "true"},
    // Logic: the second operand only when needed.
    {"1 = 1 or $undefined", "true"},
    {"1 = 2 and $undefined", "false"},
    {"1 = 1 and 2 = 2", "true"},
    // Arithmetic.
    {"1 + 2 * 3", "7"},
    {"10 - 4 - 3", "3"},
    {"7 div 2", "3.5"},
    {"1e0 div 0", "Infinity"},
    {"-1e0 div 0", "-Infinity"},
    {"0e0 div 0", "NaN"},
    {"5 mod -3", "2"},
    {"-5 mod 3", "-2"},
    {"- - 3", "3"},
    {"-(1 + 2)", "-3"},
    {"//b[2] + 1", "11"},
    // xs:string operands are refused (XPTY0004); untyped node values are
    // numbers.
    {"'3' * '4'", "<null>"},
    {"'x' + 1", "<null>"},
    // idiv truncates the quotient; a zero divisor, NaN, an infinite
    // dividend are errors (FOAR0001/FOAR0002); a quotient beyond 64 bits is
    // exact.
    {"7 idiv 2", "3"},
    {"-7 idiv 2", "-3"},
    {"5 idiv 0", "<null>"},
    {"7 idiv 0.5", "14"},
    {"7 idiv -0.9", "-7"},
    {"7.9 idiv 2.9", "2"},
    {"(0e0 div 0) idiv 2", "<null>"},
    {"2 idiv (0e0 div 0)", "<null>"},
    {"(1e0 div 0) idiv 2", "<null>"},
    {"2 idiv (1e0 div 0)", "0"},
    {"-9223372036854775808 idiv -1", "9223372036854775808"},
    {"1e30 idiv 1e10", "100000000000000000000"},
    {"-9223372036854775807 idiv 1", "-9223372036854775807"},
    {"-7 idiv -2", "3"},
    // Day-time durations.
    {"'PT1H' * 2", "PT2H"},
    {"2 * 'PT1H'", "PT2H"},
    {"'PT1H' div 'PT30M'", "2"},
    {"'PT1H' div 4", "PT15M"},
    {"'PT1H' + 'PT30M'", "PT1H30M"},
    {"'PT1H' - 'PT90M'", "-PT30M"},
    {"'PT1S' - 'PT1S'", "PT0S"},
    {"'P1Y' div 'P6M'", "2"},
    // Strings.
    {"'a' || 'b'", "ab"},
    {"'a' || 1 || //a", "a1x"},
    // Node comparisons.
    {"//a[1] is //a[1]", "true"},
    {"//a[1] is //a[2]", "false"},
    {"//a[1] << //a[2]", "true"},
    {"//a[1] >> //a[2]", "false"},
    {"//a[2] >> //a[1]", "true"},
    {"//a[1] << //a[1]", "false"},
    {"count(//missing is //a[1])", "0"},
    {"//c/.. << //c", "true"},
    {"(/) << //a[2]", "true"},
};

class OperatorValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(OperatorValues, GiveTheirValue) {
  const ValueCase &c = GetParam();
  evaltest::DocPtr doc = xptest::parse(kDoc);
  evaltest::Evaluator eval(doc.get());
  xptest::ResultPtr r = eval.run(c.expr);
  EXPECT_EQ(text(r.get()), c.expected) << c.expr << ": " << eval.ctx.message;
}

INSTANTIATE_TEST_SUITE_P(Evaluator, OperatorValues, ::testing::ValuesIn(kValueCases));

struct SetCase {
  const char *expr;
  const char *expected;  // the items
};

void PrintTo(const SetCase &c, std::ostream *out) { *out << c.expr; }

const SetCase kSetCases[] = {
    {"//b | //a", "a a b b"},
    {"(//a | //a)", "a a"},
    {"//a[2] | //a[1] | //b[1]", "a a b"},
    {"//a | /r", "r a a"},
    {"(//* intersect //a)", "a a"},
    {"(//a[2] | //b) intersect (//b | //a)", "a b b"},
    {"//* except //a", "r b b c"},
    {"//a except //*", ""},
    {"//@id | //a", "a a"},
    {"1 to 3", "item:1 item:2 item:3"},
    {"-1 to 1", "item:-1 item:0 item:1"},
    {"3 to 1", ""},
    // Bounds are xs:integer values (XPath 3.1 §3.3.1): a double or decimal
    // bound is refused, truncation is the caller's cast.
    {"1 to ()", ""},
    {"xs:integer(2.7) to xs:integer(3.2)", "item:2 item:3"},
};

class OperatorSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(OperatorSets, GiveTheirItems) {
  const SetCase &c = GetParam();
  evaltest::DocPtr doc = xptest::parse(kDoc);
  evaltest::Evaluator eval(doc.get());
  xptest::ResultPtr r = eval.run(c.expr);
  EXPECT_EQ(items(r.get()), c.expected) << c.expr << ": " << eval.ctx.message;
}

INSTANTIATE_TEST_SUITE_P(Evaluator, OperatorSets, ::testing::ValuesIn(kSetCases));

TEST(Operators, IntersectAndExceptAnswerInDocumentOrder) {
  evaltest::DocPtr doc = xptest::parse("<r><a/><b/><c/></r>");
  evaltest::Evaluator eval(doc.get());
  // A first operand listed against document order, or with repeats, gives
  // its nodes in document order once each (XPath 3.1 §3.4.2).
  const char *const cases[][2] = {
      {"(/r/c, /r/a) intersect /r/*", "a c"},
      {"(/r/c, /r/a, /r/c) intersect /r/*", "a c"},
      {"(/r/c, /r/a, /r/c) except /r/b", "a c"},
      {"(/r/b, /r/b) except ()", "b"},
      {"(/r/c, /r/b, /r/a) except /r/a", "b c"},
  };
  for (const auto &c : cases) {
    xptest::ResultPtr r = eval.run(c[0]);
    EXPECT_EQ(items(r.get()), c[1]) << c[0];
  }
}

TEST(Operators, RangesAreHeldWholeOrFailWithAMessage) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  xptest::ResultPtr r = eval.run("1 to 2000000");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->value.nodes->count, 2000000u);
  EXPECT_EQ(xptest::take(get_node_text(r->value.nodes->items[1999999])), "2000000");
  EXPECT_TRUE(r->value.nodes->owns_carriers);
  EXPECT_TRUE(r->value.nodes->sequence);
  r.reset();
  xptest::ResultPtr huge = eval.run("1 to 1000000000000000");
  EXPECT_EQ(huge, nullptr);
  EXPECT_STREQ(eval.ctx.message, "Range of 1000000000000000 items exceeds the limit of 16777216 items");
}

TEST(Operators, UnionOfValuesFailsWithAMessage) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  EXPECT_EQ(eval.run("1 | 2"), nullptr);
  EXPECT_STREQ(eval.ctx.message, "XPTY0004: Operands of union must be node sets");
  EXPECT_EQ(eval.run("/r except 2"), nullptr);
  EXPECT_STREQ(eval.ctx.message, "XPTY0004: Operands of except must be node sets");
}

TEST(Operators, DurationResultsOutOfRangeFail) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  EXPECT_EQ(eval.run("'PT1S' * 1e30"), nullptr);
  EXPECT_EQ(eval.run("'PT1S' div 0"), nullptr);
}

TEST(Operators, ExactDecimalComparison) {
  struct Case {
    const char *a, *b;
    int expected;
  } cases[] = {
      {"1.0", "1", 0},       {"0.10", "0.1", 0},   {"-0", "0.000", 0},      {"2", "10", -1},
      {"10.5", "10.49", 1},  {"-2", "-10", 1},     {"-1.5", "1.5", -1},     {"007", "7.0", 0},
      {"1e2", "100", 0},     {"1E-1", "0.2", -1},  {"0.30000000000000001", "0.3", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(xq_dec_str_cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(xq_dec_str_cmp(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

}  // namespace
