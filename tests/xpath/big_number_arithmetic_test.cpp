// Integers and decimals of any size on their digits: fixed cases, the
// identities long division must keep on generated operands of every limb
// shape, the size limit, and every allocation in turn failing.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/alloc.h"
#include "support/alloc_failure.h"
#include "support/seeded_rng.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/big_integer.h"

namespace {

// Checks big integer and decimal arithmetic through text: operands go in as strings, and the
// answer comes back as a heap string that take() copies and frees. integer_op(), decimal_op() and
// rounded() wrap the three library calls into a Computed, so that a test compares a status and a
// text without handling ownership. Fixed tables pin exact results, generated operands are checked
// by identities, and the allocation tests call the library directly because they must see the raw
// pointer.
struct Computed {
  BigIntegerStatus status;
  std::string text;
};

// Takes ownership of text and frees it. A missing text becomes <null>, which no expected number
// equals, so a failed call can't pass for an answer.
Computed take(BigIntegerStatus status, char *text) {
  Computed computed{status, text != nullptr ? text : "<null>"};
  qv::rt_free(text);
  return computed;
}

Computed integer_op(DecimalOp op, const std::string &a, const std::string &b) {
  char *out = nullptr;
  const BigIntegerStatus status = xpath_big_integer_arith(op, a, b, &out);
  return take(status, out);
}

Computed decimal_op(DecimalOp op, const std::string &a, const std::string &b) {
  char *out = nullptr;
  const BigIntegerStatus status = xpath_big_decimal_arith(op, a, b, &out);
  return take(status, out);
}

// digits counts the decimal places to keep; a negative count rounds to the left of the point, so
// -3 gives whole thousands.
Computed rounded(const std::string &a, int64_t digits, DecimalRounding mode) {
  char *out = nullptr;
  const BigIntegerStatus status = xpath_big_decimal_round(a, digits, mode, &out);
  return take(status, out);
}

struct DecimalCase {
  DecimalOp op;
  const char *a, *b, *expected;
};

// Expected texts are canonical: no plus sign, no padding zeros, no bare point and no negative
// zero. 2 div 3 is rounded at 18 places and so ends in 7, though the case with a far smaller
// divisor keeps more. idiv truncates toward zero and mod takes the dividend's sign: -7.5 idiv 2 is
// -3, which leaves -7.5 + 6 = -1.5.
TEST(BigDecimal, FixedCases) {
  const DecimalCase cases[] = {
      {DecimalOp::kAdd, "1.0000000000000000000000000000000000001", "1", "2.0000000000000000000000000000000000001"},
      {DecimalOp::kMultiply, "123456789012345678901234567890.123", "10", "1234567890123456789012345678901.23"},
      {DecimalOp::kSubtract, "0.1", "0.10000000000000000000000000000000000000001",
       "-0.00000000000000000000000000000000000000001"},
      {DecimalOp::kSubtract, "-5.5", "-5.50", "0"},
      {DecimalOp::kMultiply, "-0.5", "0.2", "-0.1"},
      {DecimalOp::kMultiply, "1.1", "-0", "0"},
      {DecimalOp::kDivide, "1", "3", "0.333333333333333333"},
      {DecimalOp::kDivide, "2", "3", "0.666666666666666667"},
      {DecimalOp::kDivide, "-2", "3", "-0.666666666666666667"},
      {DecimalOp::kDivide, "1", "0.0000000000000000000003", "3333333333333333333333.3333333333333333333333"},
      {DecimalOp::kDivide, "10000000000000000000000000000000000000000", "3",
       "3333333333333333333333333333333333333333.333333333333333333"},
      {DecimalOp::kIntegerDivide, "-7.5", "2", "-3"},
      {DecimalOp::kIntegerDivide, "1.5", "0.0000000000000000000000000000000000000001",
       "15000000000000000000000000000000000000000"},
      {DecimalOp::kModulo, "-7.5", "2", "-1.5"},
      {DecimalOp::kModulo, "7.5", "-2", "1.5"},
      {DecimalOp::kModulo, "1.5", "0.0000000000000000000000000000000000000007",
       "0.0000000000000000000000000000000000000006"},
      {DecimalOp::kAdd, " +00012.5000 ", ".5", "13"},
      {DecimalOp::kAdd, "5.", "0", "5"},
  };
  for (const DecimalCase &c : cases) {
    const Computed computed = decimal_op(c.op, c.a, c.b);
    EXPECT_EQ(computed.status, BigIntegerStatus::kOk) << c.a << " " << c.b;
    EXPECT_EQ(computed.text, c.expected) << c.a << " op " << c.b;
  }
  for (DecimalOp op : {DecimalOp::kDivide, DecimalOp::kIntegerDivide, DecimalOp::kModulo})
    EXPECT_EQ(decimal_op(op, "1.5", "0.000").status, BigIntegerStatus::kDivideByZero);
  // Malformed decimals also report kNotInteger, despite its name. Exponents, inner spaces and
  // doubled signs are refused, as is a point or a sign without a digit.
  for (const char *bad : {"", ".", "-", "1e5", "1.2.3", "1 2", "0x10", "+-1"})
    EXPECT_EQ(decimal_op(DecimalOp::kAdd, bad, "1").status, BigIntegerStatus::kNotInteger) << bad;
}

struct RoundCase {
  const char *value;
  int64_t digits;
  DecimalRounding mode;
  const char *expected;
};

// kHalfUp sends ties toward positive infinity, so -2.5 gives -2, while kHalfEven picks the even
// neighbour. Ties occur left of the point too: at -39, -5 followed by 38 zeros is exactly half a
// unit and goes to 0, while 5234... is above half and becomes a 1 with 39 zeros.
TEST(BigDecimal, Rounding) {
  // A single nonzero digit far behind the point must still push kCeiling up to 1, which fails if
  // the tail is dropped before the direction is chosen.
  const char *tiny = "0.0000000000000000000000000000000000000001";
  const RoundCase cases[] = {
      {"2.5", 0, DecimalRounding::kHalfUp, "3"},
      {"-2.5", 0, DecimalRounding::kHalfUp, "-2"},
      {"2.5", 0, DecimalRounding::kHalfEven, "2"},
      {"3.5", 0, DecimalRounding::kHalfEven, "4"},
      {"-3.5", 0, DecimalRounding::kHalfEven, "-4"},
      {"1.00000000000000000000000000000000000015", 37, DecimalRounding::kHalfEven,
       "1.0000000000000000000000000000000000002"},
      {"1.00000000000000000000000000000000000025", 37, DecimalRounding::kHalfEven,
       "1.0000000000000000000000000000000000002"},
      {tiny, 0, DecimalRounding::kCeiling, "1"},
      {tiny, 0, DecimalRounding::kFloor, "0"},
      {"-0.0000000000000000000000000000000000000001", 0, DecimalRounding::kFloor, "-1"},
      {"-0.0000000000000000000000000000000000000001", 0, DecimalRounding::kCeiling, "0"},
      {"123456789012345678901234567890123456789", -3, DecimalRounding::kHalfUp,
       "123456789012345678901234567890123457000"},
      {"123456789012345678901234567890123456789", -40, DecimalRounding::kHalfUp, "0"},
      {"523456789012345678901234567890123456789", -39, DecimalRounding::kHalfUp,
       "1000000000000000000000000000000000000000"},
      {"-500000000000000000000000000000000000000", -39, DecimalRounding::kHalfUp, "0"},
      {"-500000000000000000000000000000000000000", -39, DecimalRounding::kHalfEven, "0"},
      {"1500000000000000000000000000000000000000", -39, DecimalRounding::kHalfEven,
       "2000000000000000000000000000000000000000"},
      {"999999999999999999999999999999.9999999999", 5, DecimalRounding::kHalfUp, "1000000000000000000000000000000"},
      {"1.25", 1000000000000000, DecimalRounding::kHalfUp, "1.25"},
      {"1.25", -1000000000000000, DecimalRounding::kHalfUp, "0"},
  };
  // The last two cases ask for 10^15 places either way and must give the value unchanged and 0, so
  // the count can't be turned into that many digits.
  for (const RoundCase &c : cases) {
    const Computed computed = rounded(c.value, c.digits, c.mode);
    EXPECT_EQ(computed.status, BigIntegerStatus::kOk) << c.value;
    EXPECT_EQ(computed.text, c.expected) << c.value << " at " << c.digits;
  }
}

// A random magnitude of `digits` digits whose limbs lean to the edges of
// their range (zeros, nines, ones), where long division corrects its
// estimates.
std::string generated_digits(qv_test::Rng &rng, size_t digits) {
  static const char *const kRuns[] = {"0", "9", "1", "5", "09", "90", "999999999", "000000000", "1000000000"};
  // The first digit is 1 to 9, so the number has no leading zeros and is never 0. It can therefore
  // serve as a divisor and be compared with the library's output as text.
  std::string text(1, static_cast<char>('1' + rng.below(9)));
  while (text.size() < digits) {
    if (rng.below(3) == 0)
      text += rng.pick(kRuns);
    else
      text += static_cast<char>('0' + rng.below(10));
  }
  // A run can overshoot: 8 digits plus a run of nine make 17, cut back here when 10 are wanted.
  text.resize(digits);
  return text;
}

// a = q * b + r with 0 <= |r| < |b| and r of a's sign, and (a * b) idiv b
// = a: the identities of truncating division, checked on the library's own
// arithmetic for operands of 1 to 400 digits.
TEST(BigInteger, DivisionIdentitiesOnGeneratedOperands) {
  qv_test::Rng rng{86};
  // Many of these lengths are a multiple of nine or one digit beside it, so operands fall on both
  // sides of those lengths.
  static const size_t kSizes[] = {1, 2, 9, 10, 17, 18, 19, 27, 28, 36, 37, 45, 81, 82, 200, 400};
  for (int round = 0; round < 600; ++round) {
    std::string a = generated_digits(rng, rng.pick(kSizes)), b = generated_digits(rng, rng.pick(kSizes));
    if (rng.below(2) == 0) a = "-" + a;
    if (rng.below(3) == 0) b = "-" + b;
    // For -7 and 2 this gives q = -3 and r = -1, and the steps below rebuild -3 * 2 + -1 = -7.
    const Computed q = integer_op(DecimalOp::kIntegerDivide, a, b), r = integer_op(DecimalOp::kModulo, a, b);
    ASSERT_EQ(q.status, BigIntegerStatus::kOk);
    ASSERT_EQ(r.status, BigIntegerStatus::kOk);
    const Computed product = integer_op(DecimalOp::kMultiply, q.text, b);
    const Computed back = integer_op(DecimalOp::kAdd, product.text, r.text);
    ASSERT_EQ(back.text, a == "-0" ? "0" : a) << a << " idiv " << b;
    // The remainder is below the divisor and has the dividend's sign.
    const std::string r_magnitude = r.text[0] == '-' ? r.text.substr(1) : r.text;
    const std::string b_magnitude = b[0] == '-' ? b.substr(1) : b;
    // Without leading zeros the shorter magnitude is the smaller one, and text order decides only
    // between equal lengths; by text alone, 9 would come after 10.
    ASSERT_TRUE(r_magnitude.size() < b_magnitude.size() ||
                (r_magnitude.size() == b_magnitude.size() && r_magnitude < b_magnitude))
        << a << " mod " << b << " = " << r.text;
    // A zero remainder carries no sign, so it is let through for negative dividends too.
    ASSERT_TRUE(r.text == "0" || (r.text[0] == '-') == (a[0] == '-')) << a << " mod " << b;
    const Computed whole = integer_op(DecimalOp::kMultiply, a, b);
    ASSERT_EQ(integer_op(DecimalOp::kIntegerDivide, whole.text, b).text, a) << a << " * " << b;
    // The decimal arithmetic gives the same on integer operands.
    ASSERT_EQ(decimal_op(DecimalOp::kIntegerDivide, a, b).text, q.text);
    ASSERT_EQ(decimal_op(DecimalOp::kModulo, a, b).text, r.text);
  }
}

// Operand shapes that take the rare add-back step of long division, where
// the estimated quotient limb is one too large even after its correction
// from the two top limbs.
TEST(BigInteger, DivisionAddBackCases) {
  struct Case {
    const char *a, *b, *quotient, *remainder;
  };
  const Case cases[] = {
      // Found by search: each takes the add-back step once.
      {"999999999999999999500000001102483396", "500000001000000001999999998", "1999999995", "500000000500000015102483386"},
      {"499999999500000000000000002000000000", "500000000500000001499999999", "999999997", "500000000000000007499999997"},
      {"149839406000000000999999999999999999499999999", "2000000002000000001", "74919702925080297537459850", "2000000001962540149"},
      {"500000000500000001499999999999999998", "500000000500000001500000001", "999999999", "500000000500000000499999999"},
  };
  // The expected values are written out, so an error shared by multiplication and division can't
  // cancel as it could in the identities. The remainders can run very close to the divisor: in the
  // last case it is just 1000000002 below a 27-digit one.
  for (const Case &c : cases) {
    EXPECT_EQ(integer_op(DecimalOp::kIntegerDivide, c.a, c.b).text, c.quotient) << c.a << " idiv " << c.b;
    EXPECT_EQ(integer_op(DecimalOp::kModulo, c.a, c.b).text, c.remainder) << c.a << " mod " << c.b;
  }
}

TEST(BigNumbers, AbsurdSizesAreRefused) {
  const std::string huge(kBigIntegerMaxDigits + 1, '7');
  EXPECT_EQ(integer_op(DecimalOp::kMultiply, huge, "2").status, BigIntegerStatus::kTooLarge);
  EXPECT_EQ(decimal_op(DecimalOp::kDivide, "1", huge).status, BigIntegerStatus::kTooLarge);
  EXPECT_EQ(rounded(huge, 0, DecimalRounding::kHalfUp).status, BigIntegerStatus::kTooLarge);
  // The largest operands still compute: 100,000 digits by 50,000.
  const std::string a(kBigIntegerMaxDigits, '9'), b = "1" + std::string(kBigIntegerMaxDigits / 2 - 1, '0');
  const Computed q = integer_op(DecimalOp::kIntegerDivide, a, b);
  ASSERT_EQ(q.status, BigIntegerStatus::kOk);
  // a is all nines and b is a 1 followed by kBigIntegerMaxDigits / 2 - 1 zeros, so the division
  // just cuts that many digits off the end: 100,000 - 49,999 leaves 50,001 nines.
  EXPECT_EQ(q.text, std::string(kBigIntegerMaxDigits / 2 + 1, '9'));
}

// Every allocation of parse, add, multiply, divide and the text in turn
// failing: the call reports kNoMemory with no text, or gives the full
// answer; the sanitizer build reports any leak.
TEST(BigNumbers, UnderAllocationFailure) {
  const std::string a = "-" + std::string(120, '7') + "123", b = std::string(60, '3') + "1";
  const std::string da = a + ".0000000000000000000000000000000000001", db = "0.0003";
  struct Step {
    bool decimal;
    DecimalOp op;
  };
  const Step steps[] = {{false, DecimalOp::kAdd},     {false, DecimalOp::kSubtract}, {false, DecimalOp::kMultiply},
                        {false, DecimalOp::kIntegerDivide}, {false, DecimalOp::kModulo}, {true, DecimalOp::kAdd},
                        {true, DecimalOp::kMultiply}, {true, DecimalOp::kDivide},   {true, DecimalOp::kIntegerDivide},
                        {true, DecimalOp::kModulo}};
  for (const Step &step : steps) {
    const std::string x = step.decimal ? da : a, y = step.decimal ? db : b;
    // Worked out before any failure is injected, as the reference for the runs that succeed.
    const Computed expected = step.decimal ? decimal_op(step.op, x, y) : integer_op(step.op, x, y);
    ASSERT_EQ(expected.status, BigIntegerStatus::kOk);
    const long points = qvtest::run_with_alloc_failures([&](long) {
      char *out = nullptr;
      const BigIntegerStatus status = step.decimal ? xpath_big_decimal_arith(step.op, x, y, &out)
                                                   : xpath_big_integer_arith(step.op, x, y, &out);
      if (status == BigIntegerStatus::kOk) {
        // A failed ASSERT_NE leaves only the lambda, not the test; it keeps the std::string below
        // from being built from null.
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), expected.text);
      } else {
        EXPECT_EQ(status, BigIntegerStatus::kNoMemory);
        EXPECT_EQ(out, nullptr);
      }
      qv::rt_free(out);
    });
    // Zero points would mean that no allocation was made to fail, and the checks above would have
    // shown nothing.
    EXPECT_GT(points, 0);
  }
  const Computed expected_round = rounded(da, -5, DecimalRounding::kHalfEven);
  qvtest::run_with_alloc_failures([&](long) {
    char *out = nullptr;
    const BigIntegerStatus status = xpath_big_decimal_round(da, -5, DecimalRounding::kHalfEven, &out);
    // The null test comes before the comparison, since comparing a std::string with a null char
    // pointer is undefined.
    EXPECT_TRUE(status == BigIntegerStatus::kOk ? out != nullptr && out == expected_round.text
                                                : status == BigIntegerStatus::kNoMemory && out == nullptr);
    qv::rt_free(out);
  });
  qvtest::run_with_alloc_failures([&](long) {
    // a.substr(1) drops the minus of a, so that extra zeros can stand between sign and digits. The
    // call returns no status: null is its failure sign, and otherwise the spaces and those zeros
    // must be gone.
    char *canonical = xpath_big_integer_canonical("  -000" + a.substr(1) + " ");
    if (canonical != nullptr) {
      EXPECT_EQ(std::string(canonical), a);
    }
    qv::rt_free(canonical);
  });
}

}  // namespace
