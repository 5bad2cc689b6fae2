// number() on every kind of value, round-half-to-even on exact integers at
// negative precisions, and lang() with its node argument.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// Checks number(), round-half-to-even() and lang() through the text of their answers. Fixed tables
// cover the first and the last; the rounding test also generates integers and works out each
// expected result itself, without asking the evaluator. Errors arrive as text too, so they are
// recognised by searching the answer for their code.
TEST(NumberFunction, AnswersAnXsDoubleAndNaNForValuesWithoutACast) {
  EvalDoc d("<r><v>12</v><w>x</w></r>");
  // string() shows the double form, with an exponent from a million up. 999999999999999999 has
  // more digits than a double can hold and becomes 1.0E18. An xs:anyURI of '1' is NaN although its
  // text reads as a number, because the type decides.
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"string(number(xs:int('2147483647')))", "2.147483647E9"},
      {"string(number(xs:integer('999999999999999999')))", "1.0E18"},
      {"string(number(xs:decimal('-999999999999999999')))", "-1.0E18"},
      {"string(number('12'))", "12"},
      {"string(number(/r/v))", "12"},
      {"string(number(/r/w))", "NaN"},
      {"string(number(true()))", "1"},
      {"string(number(xs:float('1.5')))", "1.5"},
      {"string(number(xs:anyURI('1')))", "NaN"},
      {"string(number(xs:gYear('2005')))", "NaN"},
      {"string(number(xs:date('2005-01-01')))", "NaN"},
      {"string(number(xs:dayTimeDuration('PT1S')))", "NaN"},
      {"string(number(xs:untypedAtomic(' 7 ')))", "7"},
      {"number(xs:int('5')) instance of xs:double", "true"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Integers keep every digit; a negative precision rounds to a multiple of a
// power of ten, halves to the even multiple: checked against 128-bit
// arithmetic on generated values.
TEST(RoundHalfToEven, ExactIntegersAtEveryPrecision) {
  EvalDoc d("<r/>");
  EXPECT_EQ(d.str("string(round-half-to-even(xs:integer('-999999999999999999')))"), "-999999999999999999");
  // A positive precision leaves an integer alone. This value times 100 still just fits in 64 bits.
  EXPECT_EQ(d.str("string(round-half-to-even(xs:long('92233720368547758'), 2))"), "92233720368547758");
  EXPECT_EQ(d.str("count(round-half-to-even(()))"), "0");
  // The fixed seed gives the same sequence on every run, so a failing expression can be
  // reproduced. Unsigned overflow in the generator wraps by definition.
  uint64_t state = 3;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    int digits = 1 + static_cast<int>((state >> 8) % 18);
    __int128 scale = 1;
    for (int k = 0; k < digits; ++k) scale *= 10;
    // The remainder keeps the magnitude below 10^18, and the lowest bit picks the sign.
    long long value = static_cast<long long>((state >> 4) % 1000000000000000000ULL) * ((state & 1) ? -1 : 1);
    // The remainder is taken before 1 is added, so the precision runs from -1 to -18.
    int precision = -static_cast<int>(1 + (state >> 40) % 18);
    __int128 step = 1;
    for (int k = 0; k < -precision; ++k) step *= 10;
    __int128 magnitude = value < 0 ? -static_cast<__int128>(value) : value;
    __int128 quotient = magnitude / step, rest = magnitude % step;
    // Rounding works on the magnitude, and the sign returns afterwards, so both signs behave
    // alike. At precision -1, 25 has quotient 2 and rest 5: a tie on an even quotient, giving 20.
    // 35 has the odd quotient 3 and goes up to 40.
    if (2 * rest > step || (2 * rest == step && quotient % 2 == 1)) ++quotient;
    __int128 rounded = quotient * step * (value < 0 ? -1 : 1);
    if (rounded > INT64_MAX || rounded < INT64_MIN) continue;
    std::string expr = "string(round-half-to-even(" + std::to_string(value) + ", " + std::to_string(precision) + "))";
    std::string expected = rounded == 0 ? "0" : std::to_string(static_cast<long long>(rounded));
    ASSERT_EQ(d.str(expr.c_str()), expected) << expr;
  }
}

TEST(LangFunction, NodeArgumentAndNearestXmlLang) {
  // The nearest xml:lang wins: c takes FR from b, and the empty value on e hides the outer en-GB.
  // The plain lang attribute on g does not count, so g inherits en-GB. The count of 3 is therefore
  // r, a and g. Matching ignores case and accepts 'en' for en-GB, but not en-US. An attribute node
  // starts from its owner element.
  EvalDoc d("<r xml:lang='en-GB'><a><b xml:lang='FR'><c/></b><e xml:lang=''/></a><g lang='de'/></r>");
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"lang('en', /r/a)", "true"},        {"lang('EN-gb', /r/a)", "true"},  {"lang('en-US', /r/a)", "false"},
      {"lang('fr', //c)", "true"},         {"lang('en', //c)", "false"},     {"lang('en', /r/a/e)", "false"},
      {"lang('', /r/a/e)", "false"},       {"lang('de', /r/g)", "false"},    {"lang('en', /r/g)", "true"},
      {"lang('fr', //b/@xml:lang)", "true"}, {"lang('en', /r/@xml:lang)", "true"},
      {"/r/a/b/c/lang('fr')", "true"},     {"count(//*[lang('en')])", "3"},  {"lang((), /r)", "false"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  // Here the context item is the number 1, which has no ancestors to search, so the call is a type
  // error just like the explicit non-node argument below.
  EXPECT_NE(d.str("1[lang('en')]").find("XPTY0004"), std::string::npos);
  EXPECT_NE(d.str("lang('en', 1)").find("XPTY0004"), std::string::npos);
}

}  // namespace
