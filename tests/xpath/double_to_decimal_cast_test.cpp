// Casting a double to xs:decimal gives the exact value the double holds,
// beyond the range of the 128-bit decimals too (1e300 has 301 digits):
// checked against a plain digit-by-digit expansion written here, on
// generated doubles of every magnitude above the 128-bit range. NaN and
// the infinities are FOCA0002; the text "INF" is no decimal (FORG0001).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "quorvel.h"
#include "support/seeded_rng.h"

namespace {

// The exact integer value of a double of at least 2^53, by doubling a
// vector of decimal digits (least significant first) e times.
std::string exact_integer(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  std::vector<int> digits;
  for (; mantissa != 0; mantissa /= 10) digits.push_back(static_cast<int>(mantissa % 10));
  for (int i = 0; i < exponent - 53; ++i) {
    int carry = 0;
    for (int &d : digits) {
      const int doubled = d * 2 + carry;
      d = doubled % 10;
      carry = doubled / 10;
    }
    if (carry != 0) digits.push_back(carry);
  }
  std::string out;
  if (value < 0) out += '-';
  for (size_t i = digits.size(); i-- > 0;) out += static_cast<char>('0' + digits[i]);
  return out;
}

std::string answer_of(QuorvelDocument *doc, const std::string &expression) {
  xptest::ResultPtr r(quorvel_xpath_eval(doc, nullptr, expression.c_str()));
  if (r == nullptr) return std::string(quorvel_document_last_error(doc)).substr(0, 8);
  char *s = quorvel_xpath_result_string(r.get());
  std::string out = s != nullptr ? s : "<null>";
  quorvel_free_string(s);
  return out;
}

// The double as an XPath literal that reads back to the same value.
std::string literal(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17e", value);
  std::string out = "xs:double('";
  out.append(text).append("')");
  return out;
}

TEST(DoubleToDecimalCast, LargeDoublesGiveTheirExactDigits) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  qv_test::Rng rng{20261216};
  std::vector<double> values = {1e40, -1.5e40, 1e300, 1.7976931348623157e308, -4.9e307, 3.4e38, 2e38};
  for (int i = 0; i < 60; ++i) {
    // Exponents from 2^128 (just above the 128-bit decimals) to 2^1023.
    const int exponent = 128 + static_cast<int>(rng.below(1023 - 128));
    const double mantissa = 1 + static_cast<double>(rng.next() >> 12) / 4503599627370496.0;
    values.push_back((rng.below(2) ? -1 : 1) * std::ldexp(mantissa, exponent));
  }
  for (double value : values) {
    const std::string expected = exact_integer(value);
    std::string cast = "xs:decimal(";
    cast.append(literal(value)).append(")");
    EXPECT_EQ(answer_of(doc.get(), cast), expected) << value;
    EXPECT_EQ(answer_of(doc.get(), literal(value) + " cast as xs:decimal"), expected) << value;
    EXPECT_EQ(answer_of(doc.get(), cast + " instance of xs:decimal"), "true") << value;
    // The decimal compares equal to the double it came from.
    EXPECT_EQ(answer_of(doc.get(), cast + " = " + literal(value)), "true") << value;
  }
}

TEST(DoubleToDecimalCast, ErrorsForValuesWithoutDigits) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  const struct {
    const char *expression;
    const char *answer;
  } rows[] = {
      {"xs:decimal(xs:double('INF'))", "FOCA0002"},
      {"xs:decimal(xs:double('-INF'))", "FOCA0002"},
      {"xs:decimal(xs:double('NaN'))", "FOCA0002"},
      {"xs:decimal(xs:float('INF'))", "FOCA0002"},
      {"xs:decimal('INF')", "FORG0001"},
      {"xs:decimal('1e300')", "FORG0001"},
      {"xs:decimal(1e30)", "1000000000000000019884624838656"},
      {"xs:decimal(-0e0)", "0"},
      {"xs:decimal(2.5e0)", "2.5"},
  };
  for (const auto &row : rows) EXPECT_EQ(answer_of(doc.get(), row.expression), row.answer) << row.expression;
}

}  // namespace
