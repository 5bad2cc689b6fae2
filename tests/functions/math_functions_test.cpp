// The math namespace, abs, round-half-to-even and random-number-generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "direct_call_fixture.h"
#include "functions/numbers/math_functions.h"
#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::ArgValue;
using qvtest::DirectCall;
using qvtest::EvalDoc;

// Checks the math functions, abs, rounding and the random number generator along two paths.
// Expressions go through EvalDoc and are read back as a number, a string or an error text. The C++
// functions are also called through DirectCall with a hand-built ArgValue, which shows what a
// printed answer hides: the type name, the integer flag, the exact integer and the carrier text.
// Seed 42 ties the two paths together in the random generator tests.
TEST(MathFunctions, Values) {
  EvalDoc d("<r/>");
  const struct {
    const char *expr;
    double expected;
  } cases[] = {
      {"math:sqrt(4)", 2},
      {"math:exp10(2)", 100},
      {"math:log(0)", -INFINITY},
      {"math:atan2(1, 0)", 1.5707963267948966},
      {"math:pow(2, 10)", 1024},
      {"math:pi()", 3.141592653589793},
      {"math:exp(0)", 1},
      {"math:log10(1000)", 3},
      {"math:cos(0)", 1},
      {"round-half-to-even(2.5)", 2},
      {"round-half-to-even(3.5)", 4},
      {"round-half-to-even(-2.5)", -2},
      {"round-half-to-even(0.49999999999999994)", 0},
      {"round-half-to-even(1.125, 2)", 1.12},
      {"round-half-to-even(1.135, 2)", 1.14},
      {"round-half-to-even(1250, -2)", 1200},
      {"round-half-to-even(1350, -2)", 1400},
      {"round-half-to-even(2.5, 400)", 2.5},
      // Scaling would overflow: the value has no digits at that scale.
      {"round-half-to-even(1e300, 100)", 1e300},
      {"round-half-to-even(1.7976931348623157e308, 2)", 1.7976931348623157e308},
      {"round-half-to-even(1234, -400)", 0},
      {"abs(-3)", 3},
      {"abs(-2.5)", 2.5},
  };
  // The comparison is exact, so each expected literal must be the very double returned. Ties go to
  // the even digit: 1250 at scale -2 gives 1200, while 1350 gives 1400.
  for (const auto &c : cases) EXPECT_EQ(d.num(c.expr), c.expected) << c.expr;
  // NaN is unequal to itself, so these cases cannot be rows of the table.
  EXPECT_TRUE(std::isnan(d.num("math:asin(2)")));
  EXPECT_TRUE(std::isnan(d.num("math:sqrt(-1)")));
  // A string is no xs:numeric argument under the XPath 3.1 rules (F&O 3.1
  // §4.4.1); its number() value, NaN, is the XPath 1.0 answer.
  EXPECT_EQ(d.failure("abs('abc')").substr(0, 8), "XPTY0004");
  EXPECT_TRUE(std::isnan(d.num("abs(number('abc'))")));
  EXPECT_EQ(d.str("abs(-3)"), "3");
}

TEST(MathFunctions, SinglePrecisionAndEmptySequence) {
  {
    // The root of 2 as a double is 1.4142135623730951; an xs:float argument gives that root
    // rounded to single precision, then widened back to double.
    DirectCall c(fn_sqrt, ArgValue{2, 2, false, 0, "xs:float"});
    ASSERT_NE(c.result, nullptr);
    EXPECT_EQ(c.result->value.number, 1.4142135381698608);
    EXPECT_STREQ(c.result->type_name, "xs:float");
  }
  {
    DirectCall c(fn_sqrt, ArgValue{2, 4});
    ASSERT_NE(c.result, nullptr);
    EXPECT_EQ(c.result->type_name, nullptr);
  }
  {
    // The same argument gives two answers: a node set when the last parameter is true, the number
    // NaN when it is left out.
    DirectCall xq(fn_sqrt, ArgValue{0}, true);
    ASSERT_NE(xq.result, nullptr);
    EXPECT_EQ(xq.result->kind, QUORVEL_XPATH_NODESET);
    DirectCall plain(fn_sqrt, ArgValue{0});
    ASSERT_NE(plain.result, nullptr);
    EXPECT_TRUE(std::isnan(plain.result->value.number));
  }
}

TEST(MathFunctions, AbsKeepsTheNumericType) {
  const struct {
    ArgValue arg;
    double value;
    bool exact;
    int64_t integer;
    const char *type;
  } cases[] = {
      {ArgValue{2, -3, true, -3}, 3, true, 3, nullptr},
      {ArgValue{2, -2.5}, 2.5, false, 0, "xs:double"},
      {ArgValue{2, -1.5, false, 0, "xs:decimal"}, 1.5, false, 0, "xs:decimal"},
      {ArgValue{5, 0, false, 0, nullptr, "\x03" "D-1.5"}, 1.5, false, 0, "xs:decimal"},
      {ArgValue{2, -0.0}, 0, true, 0, nullptr},
      {ArgValue{2, -2.5, false, 0, "xs:float"}, 2.5, false, 0, "xs:float"},
      // The magnitude of -2^63 is no 64-bit integer: an xs:integer by its
      // digits.
      {ArgValue{2, -9223372036854775808.0, true, INT64_MIN}, 9223372036854775808.0, false, 0, "xs:integer"},
  };
  for (const auto &c : cases) {
    DirectCall call(fn_abs, c.arg);
    ASSERT_NE(call.result, nullptr);
    EXPECT_EQ(call.result->value.number, c.value);
    // The value check cannot tell -0.0 from 0, since they compare equal; for that row the integer
    // flag and the exact integer carry the test.
    EXPECT_EQ(call.result->integer_flag != 0, c.exact) << c.value;
    if (c.exact) {
      EXPECT_EQ(call.result->exact_integer, c.integer);
    }
    // A null type name is folded to an empty string on both sides, because EXPECT_STREQ treats
    // null and "" as different.
    EXPECT_STREQ(call.result->type_name ? call.result->type_name : "", c.type ? c.type : "") << c.value;
  }
}

TEST(MathFunctions, RandomNumberGenerator) {
  EvalDoc d("<r/>");
  std::string first = d.str("string(random-number-generator(42)?number)");
  EXPECT_EQ(d.str("string(random-number-generator(42)?number)"), first);
  double n = d.num("random-number-generator(42)?number");
  EXPECT_GE(n, 0);
  EXPECT_LT(n, 1);
  // The seed is passed as text with its length, so the integer 42 must seed by its string form
  // "42".
  EXPECT_EQ(n, random_number_of_seed("42", 2));
  EXPECT_EQ(d.str("string(random-number-generator(())?number)"), d.str("string(random-number-generator('')?number)"));
  EXPECT_NE(d.str("string(random-number-generator(43)?number)"), first);
  // Without a seed no particular number can be expected, so just the range from 0 up to but not
  // including 1 is checked.
  double unseeded = d.num("random-number-generator()?number");
  EXPECT_GE(unseeded, 0);
  EXPECT_LT(unseeded, 1);
}

// The map holds the one key "number".
TEST(MathFunctions, RandomMapText) {
  DirectCall c(fn_random_number_generator, ArgValue{2, 42});
  ASSERT_NE(c.result, nullptr);
  ASSERT_EQ(c.result->kind, QUORVEL_XPATH_NODESET);
  ASSERT_EQ(c.result->value.nodes->count, 1u);
  std::string text = as_carrier(c.result->value.nodes->items[0])->text;
  EXPECT_EQ(text.rfind("\x03MAP\x02number\x01", 0), 0u) << text;
  // The prefix has \x02 at index 4, before the key, so the search from 5 finds it again only if a
  // second key follows.
  EXPECT_EQ(text.find('\x02', 5), std::string::npos);
}

}  // namespace
