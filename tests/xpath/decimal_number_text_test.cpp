// The XPath 1.0 plain decimal form of numbers: extremes written out in full,
// and generated doubles of every magnitude that read back to themselves with
// no exponent and no trailing zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "support/seeded_rng.h"
#include "xpath/values/number_text.h"

namespace {

std::string decimal(double value) {
  char buffer[400];
  return std::string(buffer, xpath_number_format_decimal(value, buffer));
}

TEST(DecimalNumberText, Extremes) {
  EXPECT_EQ(decimal(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(decimal(-std::numeric_limits<double>::infinity()), "-Infinity");
  EXPECT_EQ(decimal(-0.0), "0");
  EXPECT_EQ(decimal(1e21), "1000000000000000000000");
  EXPECT_EQ(decimal(5e-324), "0." + std::string(323, '0') + "5");
  const std::string largest = decimal(std::numeric_limits<double>::max());
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
  EXPECT_EQ(decimal(-0.30000000000000004), "-0.30000000000000004");
}

TEST(DecimalNumberText, GeneratedDoublesReadBackWithoutExponent) {
  qv_test::Rng rng{1};
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng.next();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = decimal(value);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    EXPECT_EQ(xpath_text_to_number(text, false), value == 0 ? 0 : value) << text;
    // A fraction never ends in 0, and an integer never has a point.
    const size_t point = text.find('.');
    if (point != std::string::npos) {
      EXPECT_NE(text.back(), '0') << text;
    }
    if (value == std::trunc(value)) {
      EXPECT_EQ(point, std::string::npos) << text;
    }
  }
}

}  // namespace
