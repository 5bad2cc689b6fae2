// Arithmetic in the XPath 3.1 mode: what the operators refuse, with which
// error code, and the duration arithmetic that scales, rounds and
// overflows as XPath and XQuery Functions and Operators 3.1 say.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"
#include "quorvel.h"

namespace {

struct Row {
  const char *expression;
  const char *answer;  // the string value, or the error code expected
};

// The string value of a result (items joined by a space), or the error
// code found at the start of the message when the evaluation fails.
std::string answer_of(QuorvelDocument *doc, const char *expression) {
  xptest::ResultPtr r(quorvel_xpath_eval_versioned(doc, nullptr, expression, 31, nullptr));
  if (r == nullptr) return std::string(quorvel_document_last_error(doc)).substr(0, 8);
  char *s = quorvel_xpath_result_string(r.get());
  std::string out = s != nullptr ? s : "<null>";
  quorvel_free_string(s);
  return out;
}

TEST(ArithmeticOperands, RefusedOperandsRaiseTheirCodes) {
  xptest::DocPtr doc = xptest::parse("<r><a>3</a><a>4</a><b>x</b></r>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"1 + '1'", "XPTY0004"},
      {"'3' + '3'", "XPTY0004"},
      {"'3' * xs:untypedAtomic('3')", "XPTY0004"},
      {"xs:double(3) div '3'", "XPTY0004"},
      {"(1, 2) + 1", "XPTY0004"},
      {"1 mod (1, 2)", "XPTY0004"},
      {"//a + 1", "XPTY0004"},
      // An array atomizes to its members; a map or function item has no
      // typed value, in an array too.
      {"[1] + 1", "2"},
      {"[1, 2] + 1", "XPTY0004"},
      {"[map{}] + 1", "FOTY0013"},
      {"1 * map{1: 2}", "FOTY0013"},
      {"abs#1 + 1", "FOTY0013"},
      // The empty sequence gives the empty sequence, untyped values are
      // doubles.
      {"count(1 + ())", "0"},
      {"count(() div 1)", "0"},
      {"count(/r/missing * 2)", "0"},
      {"/r/a[1] + /r/a[2]", "7"},
      {"xs:untypedAtomic('2') * 3", "6"},
      {"string(/r/b + 1)", "FORG0001"},
      {"9223372036854775807 + 1", "9223372036854775808"},
      {"-'a string'", "XPTY0004"},
      {"-(1, 2)", "XPTY0004"},
      {"count(-())", "0"},
      {"-/r/a[1]", "-3"},
      {"sum(for $x in data(/r/a) return $x + 1)", "9"},
      {"7 idiv 0", "FOAR0001"},
  };
  for (const Row &row : rows) EXPECT_EQ(answer_of(doc.get(), row.expression), row.answer) << row.expression;
}

// An untyped operand (an xs:untypedAtomic value, an element or attribute)
// is cast to xs:double: a text that is no xs:double is FORG0001 under every
// operator, where XPath 1.0's number() would give NaN; "INF" and a leading
// '+' are doubles, "inf" and "0x1" are not.
TEST(ArithmeticOperands, UntypedOperandsCastToDouble) {
  xptest::DocPtr doc = xptest::parse("<r x='q' n=' 7 ' i='INF'><e>w</e><e>5</e><e/></r>");
  ASSERT_NE(doc, nullptr);
  const char *const refused[] = {"xs:untypedAtomic('a')", "/r/@x", "/r/e[1]", "/r/e[3]", "xs:untypedAtomic('inf')",
                                 "xs:untypedAtomic('0x1')", "xs:untypedAtomic('1 2')", "data(/r/@x)"};
  const char *const operators[] = {"+", "-", "*", "div", "idiv", "mod"};
  for (const char *operand : refused) {
    for (const char *op : operators) {
      const std::string left = std::string(operand) + " " + op + " 2";
      const std::string right = std::string("2 ") + op + " " + operand;
      EXPECT_EQ(answer_of(doc.get(), left.c_str()), "FORG0001") << left;
      EXPECT_EQ(answer_of(doc.get(), right.c_str()), "FORG0001") << right;
    }
    for (const char *sign : {"-", "+"}) {
      std::string unary = sign;
      unary += operand;
      EXPECT_EQ(answer_of(doc.get(), unary.c_str()), "FORG0001") << unary;
    }
    std::string empty = "count(";
    empty.append(operand).append(" + ())");
    EXPECT_EQ(answer_of(doc.get(), empty.c_str()), "0") << empty;
  }
  const Row rows[] = {
      {"/r/@n + 1", "8"},
      {"-/r/@n", "-7"},
      {"/r/e[2] idiv 2", "2"},
      {"/r/@i + 1", "INF"},
      {"xs:untypedAtomic('-INF') * 2", "-INF"},
      {"xs:untypedAtomic('NaN') + 1", "NaN"},
      {"xs:untypedAtomic('+1.5') + 1", "2.5"},
      {"xs:untypedAtomic('1e2') div 4", "25"},
      {"(/r/e[2] + 1) instance of xs:double", "true"},
      {"let $v := /r/@x return $v + 1", "FORG0001"},
      {"for $v in /r/e return $v * 1", "FORG0001"},
  };
  for (const Row &row : rows) EXPECT_EQ(answer_of(doc.get(), row.expression), row.answer) << row.expression;
  // XPath 1.0 reads such a text as NaN.
  for (const char *expression : {"string(/r/@x + 1)", "string(-/r/e[1])", "string(/r/e[3] * 2)"}) {
    int status = 0;
    xptest::ResultPtr r(quorvel_xpath_eval_versioned(doc.get(), nullptr, expression, 1, &status));
    ASSERT_NE(r, nullptr) << expression;
    char *s = quorvel_xpath_result_string(r.get());
    EXPECT_STREQ(s, "NaN") << expression;
    quorvel_free_string(s);
  }
}

TEST(ArithmeticOperands, DurationsScaleRoundAndOverflow) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      // Months round half towards positive infinity.
      {"xs:yearMonthDuration('P2Y11M') * 2.3", "P6Y9M"},
      {"string-join(for $i in (-3.5, -0.5, 0.5, 3.5) return string(xs:yearMonthDuration('P1M') * $i), ' ')",
       "-P3M P0M P1M P4M"},
      {"xs:yearMonthDuration('P1Y') div 8", "P2M"},
      {"xs:yearMonthDuration('P1Y') div xs:double('INF')", "P0M"},
      {"xs:dayTimeDuration('PT1H') * 1.5", "PT1H30M"},
      {"xs:dayTimeDuration('P1D') div 4", "PT6H"},
      {"xs:yearMonthDuration('P1Y') * 2 + xs:yearMonthDuration('P1M')", "P2Y1M"},
      // NaN, overflow, plain durations and operands of the wrong kind.
      {"xs:yearMonthDuration('P3Y') * xs:double('NaN')", "FOCA0005"},
      {"xs:double('NaN') * xs:dayTimeDuration('P3D')", "FOCA0005"},
      {"xs:dayTimeDuration('P3D') div xs:double('NaN')", "FOCA0005"},
      {"xs:yearMonthDuration('P3Y') * xs:double('INF')", "FODT0002"},
      {"xs:dayTimeDuration('P3D') * xs:double('-INF')", "FODT0002"},
      {"xs:yearMonthDuration('P3Y') div 0", "FODT0002"},
      {"xs:dayTimeDuration('P3D') div 0", "FODT0002"},
      {"xs:duration('P1Y3M') * 3", "XPTY0004"},
      {"3 * xs:duration('P1Y3M')", "XPTY0004"},
      {"xs:duration('P1D') + xs:dayTimeDuration('P1D')", "XPTY0004"},
      {"xs:yearMonthDuration('P3Y') * xs:yearMonthDuration('P3Y')", "XPTY0004"},
      {"xs:dayTimeDuration('P3D') * xs:dayTimeDuration('P3D')", "XPTY0004"},
      {"3 div xs:dayTimeDuration('P3D')", "XPTY0004"},
      {"xs:dayTimeDuration('P3D') div xs:yearMonthDuration('P3Y')", "XPTY0004"},
      {"xs:yearMonthDuration('P3Y') + xs:dayTimeDuration('P3D')", "XPTY0004"},
      {"xs:dayTimeDuration('P3D') mod 2", "XPTY0004"},
  };
  for (const Row &row : rows) EXPECT_EQ(answer_of(doc.get(), row.expression), row.answer) << row.expression;
}

}  // namespace
