// XPath 3.1 numbers through the public entry: xs:decimal as an exact
// decimal (literals, arithmetic, integer division, overflow) and xs:double
// cast to a string in the XPath 3.1 forms, beside the XPath 1.0 mode that
// keeps its own.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xpath/front/decimal_value.h"
#include "public_render.h"
#include "xpath_fixture.h"

namespace {

using xptest::DocPtr;
using xptest::ResultPtr;

std::string render(QuorvelDocument *doc, QuorvelXPathResult *raw) { return xptest::render_items(doc, raw); }

// An expected text is the whole rendering: items separated by blanks, or `error: ` with the code
// and message, so a reworded message fails a case as surely as a wrong number does.
struct Case {
  const char *expression;
  const char *expected;
};

// Evaluates each case as version 31, the version whose number rules these tables describe. The
// count is a parameter because the array arrives as a bare pointer; callers pass `std::size` of
// their table.
void check(const Case *cases, size_t count) {
  // One document serves the whole table, so a case that ends in an error must leave nothing behind
  // that changes the next. The division table relies on this, with failing cases followed by ones
  // that succeed.
  DocPtr doc = xptest::parse("<r/>");
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(render(doc.get(), quorvel_xpath_eval_versioned(doc.get(), nullptr, cases[i].expression, 31, nullptr)), cases[i].expected)
        << cases[i].expression;
}

TEST(XPath31Decimals, ExactArithmetic) {
  // Sums and products keep every digit, while a quotient is rounded to 18 fractional digits: `2
  // div 3` ends in 7, and `(1 div 3) * 3` stays at 0.999999999999999999. Several operands are
  // picked because doubles would fail them: 9007199254740993 is 2^53 + 1, and `0.3 - 0.1` would
  // not equal 0.2. `idiv` truncates toward zero and `mod` takes the dividend's sign, so -7.5 by 2
  // gives -3 and -1.5. `round` takes a half upward, hence -2 for -2.5.
  const Case cases[] = {
      {"xs:decimal('0.1') + xs:decimal('0.2')", "0.3"},
      {"0.1 + 0.2", "0.3"},
      {"0.3 - 0.1 = 0.2", "true"},
      {"1 div 3", "0.333333333333333333"},
      {"2 div 3", "0.666666666666666667"},
      {"10 div 4", "2.5"},
      {"1.0 div 8", "0.125"},
      {"(1 div 3) * 3", "0.999999999999999999"},
      {"123456789012345678.9 + 0.1", "123456789012345679"},
      {"12345678901234567890.1 + 1", "12345678901234567891.1"},
      {"0.000000000000000001 * 3", "0.000000000000000003"},
      {"1.5 * 2", "3"},
      {"-7.5 mod 2", "-1.5"},
      {"7.5 idiv 2", "3"},
      {"-7.5 idiv 2", "-3"},
      {"-(1.5)", "-1.5"},
      {"-0.0", "0"},
      {"string(1.50)", "1.5"},
      {"xs:decimal('0012.3400')", "12.34"},
      {"xs:decimal('99999999999999999999.5') + 0.5", "100000000000000000000"},
      {"xs:decimal(1e20)", "100000000000000000000"},
      {"sum((0.1, 0.2)) instance of xs:decimal", "true"},
      {"(1 div 3) instance of xs:decimal", "true"},
      {"(0.5, 1.25) ! (. * 2)", "1 2.5"},
      {"9007199254740993 + 0", "9007199254740993"},
      // Rounding functions keep a decimal exact.
      {"round-half-to-even(xs:integer('830993497117024304') div xs:integer('-999999999999999999'), 18)",
       "-0.830993497117024305"},
      {"round(2.5)", "3"},
      {"round(-2.5)", "-2"},
      {"round(1.2345, 2)", "1.23"},
      {"round-half-to-even(2.5)", "2"},
      {"round-half-to-even(12345, -2)", "12300"},
      {"floor(-1.5)", "-2"},
      {"ceiling(1.000000000000000001)", "2"},
      {"abs(-1.50)", "1.5"},
      {"abs(-12345678901234567890.5)", "12345678901234567890.5"},
      // Operands and results keep their numeric types.
      {"(1 div 2) instance of xs:decimal", "true"},
      {"(1 div 2e0) instance of xs:double", "true"},
      {"(xs:float(1) div 2) instance of xs:float", "true"},
      {"(xs:untypedAtomic('1') div 2) instance of xs:double", "true"},
      {"(1 idiv 2.5) instance of xs:integer", "true"},
      {"3.0 instance of xs:integer", "false"},
      // The type promotes to xs:double as soon as a double takes part.
      {"0.1 + 0.2e0", "0.30000000000000004"},
      {"1 idiv 0.5", "2"},
  };
  check(cases, std::size(cases));
}

TEST(XPath31Decimals, ErrorsCarryTheirCodes) {
  // The size cases sit on both sides of the bound. `$x` has 50001 nines and a 5, so its square has
  // 100002 integer digits, the point and `25`: 100005 characters, still accepted. The cube
  // overflows with FOAR0002. A cast refuses 100001 digits already, under its own code FOCA0006, so
  // the two limits are not the same number.
  const Case cases[] = {
      {"1 idiv 0", "error: FOAR0001: Division by zero"},
      {"1.5 idiv 0.0", "error: FOAR0001: Division by zero"},
      // Decimals keep every digit up to a bound on their size.
      {"99999999999999999999999999999999999.0 * 1000", "99999999999999999999999999999999999000"},
      {"let $x := xs:decimal(string-join((1 to 50001) ! '9') || '.5') return string-length(string($x * $x))",
       "100005"},
      {"let $x := xs:decimal(string-join((1 to 50001) ! '9') || '.5') return $x * $x * $x",
       "error: FOAR0002: Numeric overflow: an operand or the result has too many digits"},
      {"xs:decimal(string-join((1 to 100001) ! '9'))",
       "error: FOCA0006: The text cast to xs:decimal has too many digits"},
      {"xs:decimal('1e3')", "error: FORG0001: Invalid lexical form for xs:decimal: '1e3'"},
      {"xs:decimal(xs:double('INF'))", "error: FOCA0002: Cannot cast INF to xs:decimal"},
  };
  check(cases, std::size(cases));
}

// Dividing an integer or a decimal by zero is an error, whichever of div,
// idiv and mod; as soon as one operand is a double or a float the IEEE
// answers stand.
TEST(XPath31Decimals, DivisionByAnExactZero) {
  constexpr const char *kZero = "error: FOAR0001: Division by zero";
  // The types of both operands decide, not the zero alone: `1 div 0` fails, yet `1e0 div 0` and `1
  // div xs:float(0)` are INF. A computed zero such as `(3 - 3)` counts as exact, and one failing
  // item fails the whole sequence `(1 div 0, 2)`.
  const Case cases[] = {
      {"1 div 0", kZero},
      {"-1 div 0", kZero},
      {"0 div 0", kZero},
      {"1.5 div 0.0", kZero},
      {"7 div 0.0", kZero},
      {"5 mod 0", kZero},
      {"5.5 mod 0.0", kZero},
      {"-5 mod 0.000", kZero},
      {"xs:byte(3) div xs:unsignedInt(0)", kZero},
      {"xs:decimal('2') mod xs:integer('0')", kZero},
      {"count((1, 2)) div (3 - 3)", kZero},
      {"sum((1, 2)) div 0", kZero},
      {"(1 div 0, 2)", kZero},
      {"1e0 div 0", "INF"},
      {"-1 div 0e0", "-INF"},
      {"0 div 0e0", "NaN"},
      {"1 div xs:float(0)", "INF"},
      {"xs:float(-2) div 0", "-INF"},
      {"5 mod 0e0", "NaN"},
      {"5e0 mod 0", "NaN"},
      {"xs:double('1') div xs:integer('0')", "INF"},
      {"number('1') div 0", "INF"},
      {"5 div 0.5", "10"},
      {"5 mod 0.5", "0"},
  };
  check(cases, std::size(cases));
}

TEST(XPath31Doubles, CastToStringForms) {
  // Magnitudes from 0.000001 up to, but not including, 1000000 are written plainly; beyond either
  // end the form is a mantissa with at least one fractional digit, `E` and the exponent. So 999999
  // stays as it is and 1e6 becomes 1.0E6. Negative zero keeps its sign, unlike the decimal `-0.0`.
  // A float prints its own short digits, 0.1, not those of the double it widens to.
  const Case cases[] = {
      {"string(xs:double('1e6'))", "1.0E6"},
      {"string(1e-7)", "1.0E-7"},
      {"string(1e6)", "1.0E6"},
      {"string(999999e0)", "999999"},
      {"string(0.000001e0)", "0.000001"},
      {"string(1.5e-7)", "1.5E-7"},
      {"string(-1.25e10)", "-1.25E10"},
      {"string(123456.7e0)", "123456.7"},
      {"string(xs:double('-0'))", "-0"},
      {"string(xs:double('INF'))", "INF"},
      {"string(xs:double('NaN'))", "NaN"},
      {"string(xs:float('1e7'))", "1.0E7"},
      {"string(xs:float(0.1))", "0.1"},
      {"xs:string(1e20)", "1.0E20"},
      {"string-join((1e6, 2.5, 1 div 4), ' ')", "1.0E6 2.5 0.25"},
      {"(1e6, 1)", "1.0E6 1"},
      {"1e0 * 1e6", "1.0E6"},
      {"-(1e6)", "-1.0E6"},
  };
  check(cases, std::size(cases));
}

TEST(XPath31Numbers, TheXPath10ModeKeepsItsForms) {
  DocPtr doc = xptest::parse("<r/>");
  // Here `0.1 + 0.2` is a sum of doubles that shows as 0.3 only because about 15 significant
  // digits are printed; in version 31 the same text comes from exact decimals.
  const Case cases[] = {
      {"1 div 3", "0.333333333333333"},
      {"0.1 + 0.2", "0.3"},
      {"1e6", "1000000"},
      {"1 div 0", "Infinity"},
      {"5 mod 0", "NaN"},
      {"string(1e-7)", "1e-07"},
  };
  // `check` would evaluate these as version 31, so the loop passes version 1 itself.
  for (const Case &c : cases) {
    int status = 0;
    EXPECT_EQ(render(doc.get(), quorvel_xpath_eval_versioned(doc.get(), nullptr, c.expression, 1, &status)),
              c.expected)
        << c.expression;
  }
  // The default entry gives the IEEE answers of a double divided by zero.
  const Case shared[] = {{"1e0 div 0", "INF"}, {"-1e0 div 0", "-INF"}, {"0e0 div 0", "NaN"}};
  // These go through `check` as version 31, where infinity is spelled INF and not Infinity as in
  // the table above.
  check(shared, std::size(shared));
}

// Calls the decimal functions directly, without an expression around them, so a failure here
// points at the arithmetic and not at parsing or type promotion.
TEST(DecimalValue, ParseFormatAndArithmetic) {
  struct Op {
    const char *a;
    DecimalOp op;
    const char *b;
    const char *expected;
  };
  // Subtraction keeps all the fractional digits of its operands, but division stops at 18, so
  // 0.000000000000000000001 divided by 3 rounds to 0. A sum that cancels out prints `0`, with
  // neither sign nor fraction.
  const Op ops[] = {
      {"0.1", DecimalOp::kAdd, "0.2", "0.3"},
      {"-0.1", DecimalOp::kAdd, "0.1", "0"},
      {"1", DecimalOp::kSubtract, "0.000000000000000000000000000001", "0.999999999999999999999999999999"},
      {"123456789.123456789", DecimalOp::kMultiply, "1000000000", "123456789123456789"},
      {"1", DecimalOp::kDivide, "7", "0.142857142857142857"},
      {"-1", DecimalOp::kDivide, "3", "-0.333333333333333333"},
      {"100", DecimalOp::kDivide, "0.001", "100000"},
      {"7", DecimalOp::kIntegerDivide, "-2", "-3"},
      {"5.5", DecimalOp::kModulo, "2", "1.5"},
      {"-5.5", DecimalOp::kModulo, "2", "-1.5"},
      {"0.000000000000000000001", DecimalOp::kDivide, "3", "0"},
  };
  for (const Op &o : ops) {
    XPathDecimal a, b, out;
    // The fatal assertions end the test at the first failure, so the arithmetic never runs on an
    // operand that did not parse and `out` is not formatted without a result.
    ASSERT_TRUE(xpath_decimal_parse(o.a, &a)) << o.a;
    ASSERT_TRUE(xpath_decimal_parse(o.b, &b)) << o.b;
    ASSERT_EQ(xpath_decimal_arith(o.op, a, b, &out), DecimalStatus::kOk) << o.a << " " << o.b;
    char text[48];
    xpath_decimal_format(out, text);
    EXPECT_STREQ(text, o.expected) << o.a << " " << o.b;
  }
  XPathDecimal d, zero, out;
  // The last text is well formed but has 38 digits, more than an `XPathDecimal` takes. That is a
  // limit of this type, not of xs:decimal: the public entry returns a 38-digit product in the
  // error table above.
  for (const char *bad : {"", ".", "1e3", "--1", "1.2.3", "12345678901234567890123456789012345678"})
    EXPECT_FALSE(xpath_decimal_parse(bad, &d)) << bad;
  // Surrounding blanks, a plus sign and a missing integer part are all accepted, though a lone
  // point is not. The value, 0.5, is the dividend below.
  ASSERT_TRUE(xpath_decimal_parse(" +.5 ", &d));
  ASSERT_TRUE(xpath_decimal_parse("0.0", &zero));
  // A zero divisor is reported through the status, for division and modulo alike, even when it was
  // written as `0.0`.
  EXPECT_EQ(xpath_decimal_arith(DecimalOp::kDivide, d, zero, &out), DecimalStatus::kDivideByZero);
  EXPECT_EQ(xpath_decimal_arith(DecimalOp::kModulo, d, zero, &out), DecimalStatus::kDivideByZero);
}

}  // namespace
