// Rounding a double by the exact value it holds: known values at several
// precisions, and whole-number rounding of generated values against the
// floating-point unit's own rounding.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "functions/numbers/exact_double_rounding.h"

namespace {

bool same_double(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

struct Row {
  double value;
  int digits;
  DoubleTie tie;
  double expected;
};

TEST(ExactDoubleRounding, KnownValues) {
  constexpr DoubleTie kUp = DoubleTie::kTowardPositive;
  constexpr DoubleTie kEven = DoubleTie::kToEven;
  const Row rows[] = {
      // Ties at the units: toward positive infinity, or to the even neighbour.
      {2.5, 0, kUp, 3.0},
      {-2.5, 0, kUp, -2.0},
      {2.5, 0, kEven, 2.0},
      {3.5, 0, kEven, 4.0},
      {-3.5, 0, kEven, -4.0},
      // A value rounded to zero keeps its sign.
      {-0.5, 0, kUp, -0.0},
      {-0.5, 0, kEven, -0.0},
      {-0.3, 0, kUp, -0.0},
      {0.3, 0, kEven, 0.0},
      {-0.0, 0, kUp, -0.0},
      // Just below a tie: the largest double under 0.5 rounds down.
      {0.49999999999999994, 0, kUp, 0.0},
      {-0.49999999999999994, 0, kEven, -0.0},
      // At 2^52 the halves are the last fraction a double holds; above it none.
      {4503599627370495.5, 0, kUp, 4503599627370496.0},
      {4503599627370495.5, 0, kEven, 4503599627370496.0},
      {4503599627370494.5, 0, kEven, 4503599627370494.0},
      {9007199254740993.0, 0, kUp, 9007199254740992.0},  // the literal is 2^53
      {1e300, 0, kEven, 1e300},
      {1e300, 3, kUp, 1e300},
      // The exact expansion decides, not the decimal written.
      {13.65, 1, kUp, 13.7},
      {250.025, 2, kEven, 250.03},  // it holds 250.02500000000000568...
      {1.005, 2, kEven, 1.0},       // it holds 1.00499999999999989...
      {1.005, 2, kUp, 1.0},
      // Negative precisions round to tens, hundreds...
      {1250.0, -2, kEven, 1200.0},
      {1350.0, -2, kEven, 1400.0},
      {-1250.0, -2, kUp, -1200.0},
      {49.0, -2, kUp, 0.0},
      {-49.0, -2, kUp, -0.0},
      {5e-324, 400, kUp, 5e-324},
      {5e-324, 300, kUp, 0.0},
  };
  for (const Row &row : rows) {
    double got = xpath_round_double_exact(row.value, row.digits, row.tie);
    EXPECT_TRUE(same_double(got, row.expected))
        << row.value << " at " << row.digits << (row.tie == kEven ? " (even)" : " (up)") << ": " << got;
  }
  EXPECT_TRUE(std::isnan(xpath_round_double_exact(NAN, 0, kUp)));
  EXPECT_TRUE(same_double(xpath_round_double_exact(-INFINITY, 2, kEven), -INFINITY));
}

// The nearest whole number of any double is exact in the FPU: nearbyint
// under round-to-nearest breaks a tie to even, and a tie toward positive
// infinity is the even rounding moved up where the fraction is one half.
TEST(ExactDoubleRounding, WholeNumbersMatchTheFpu) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_int_distribution<int> halves(-40000, 40000);
  for (int i = 0; i < 20000; ++i) {
    // Every other value a half or a quarter, where the ties live.
    double value = i % 2 == 0 ? std::ldexp(static_cast<double>(static_cast<int64_t>(random())), exponent(random))
                              : halves(random) / (i % 4 == 1 ? 2.0 : 4.0);
    double even = std::nearbyint(value);
    double up = value - std::floor(value) == 0.5 ? std::floor(value) + 1 : even;
    if (even == 0) even = std::copysign(0.0, value);
    if (up == 0) up = std::copysign(0.0, value);
    ASSERT_TRUE(same_double(xpath_round_double_exact(value, 0, DoubleTie::kToEven), even)) << value;
    ASSERT_TRUE(same_double(xpath_round_double_exact(value, 0, DoubleTie::kTowardPositive), up)) << value;
  }
}

}  // namespace
