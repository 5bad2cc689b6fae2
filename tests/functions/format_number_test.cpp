// format-number with the default decimal format: sub-pictures, grouping in
// both parts, percent and per-mille, exponents, rounding half to even on the
// value's decimal digits, and the pictures that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "item_listing.h"
#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// Expressions with the answers Saxon-HE 9.9 gives ("err:" and the code for
// an error). Kept difference, left out of the table: Saxon writes
// format-number(1234.5, '#,##0.0,0') as "1,234.,50"; here the separator
// stands after the first fraction digit as the picture puts it, "1,234.5,0".
TEST(FormatNumberPictures, AnswersOfThePeer) {
  EvalDoc d("<r/>");
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"format-number(0.5, '#.##')", ".5"},
      {"format-number(-5, '$#')", "-$5"},
      {"format-number(-1.5, '0.00;')", "err:FODF1310"},
      {"format-number(1 div 0e0, '$#')", "$Infinity"},
      {"format-number(-1 div 0e0, '#;(#)')", "(Infinity)"},
      {"format-number(2.7, '')", "err:FODF1310"},
      {"format-number(5, 'abc')", "err:FODF1310"},
      {"format-number(5, '[;]#')", "err:FODF1310"},
      {"format-number(1234567, '#,##,##0')", "12,34,567"},
      {"format-number(1.5, '0.0.0')", "err:FODF1310"},
      {"format-number(-1234.567, '#,##0.00;(#,##0.00)')", "(1,234.57)"},
      {"format-number(0.125, '0.00')", "0.12"},
      {"format-number(0.135, '0.00')", "0.14"},
      {"format-number(1e-7, '0.0###e0')", "1.0e-7"},
      {"format-number(-0.0004, '0.00')", "-0.00"},
      {"format-number(12345, '0,000.00%')", "1,234,500.00%"},
      {"format-number(0.25, '#‰')", "250‰"},
      {"format-number(-3, '0;0-')", "3-"},
      {"format-number(1e10, '#,##0')", "10,000,000,000"},
      {"format-number(123.456, '00000.0000')", "00123.4560"},
      {"format-number(5, '#%%')", "err:FODF1310"},
      {"format-number(5, '#,#%#')", "err:FODF1310"},
      {"format-number(99.5, '0')", "100"},
      {"format-number(100.5, '0')", "100"},
      {"format-number(2.5e0, '0')", "2"},
      {"format-number(1.0E-5, '#.######')", ".00001"},
      {"format-number(987654321,'###,##0,00.00')", "9876,543,21.00"},
      {"format-number(642120, '##,#,#')", "6421,2,0"},
      {"format-number(2001, ',##0')", "2,001"},
      {"format-number(12345.678, '#.99e99')", "0.12e05"},
      {"format-number(0.2, '000.0e0')", "200.0e-3"},
      {"format-number(0.002, '#.###e0')", "0.2e-2"},
      {"format-number(0.99999999, '0.0e0')", "10.0e-1"},
      {"format-number(12345.6789012345, '#.#,##,#')", "12345.6,78,9"},
      {"format-number(xs:decimal('1.10203040506070809'), '0.00000000000000000%')", "110.20304050607080900%"},
      {"format-number(123456789012345678, '9.99999999999999999e99')", "1.23456789012345678e17"},
      {"format-number(12345.678, '9.9999eDog')", "12345.6780eDog"},
      {"format-number(12345.678, 'end9.9999e99end')", "end1.2346e04end"},
      {"format-number(0, '0.0e01')", "0.0e00"},
      {"format-number(-0.00012345678, '9.99e99')", "-1.23e-04"},
      {"format-number(xs:double('1e308'), '0%')", "Infinity%"},
      {"format-number(1E25,'#,######')", "10,000000,000000,000000,000000"},
      {"format-number(0, '#.#')", ".0"},
      {"format-number(12.34, '9,999.99')", "0,012.34"},
      {"format-number((), '0')", "NaN"},
      {"format-number(12345.678, '9.99e99e99')", "err:FODF1310"},
      {"format-number(12345.678, '#,.##')", "err:FODF1310"},
      {"format-number(931.4857,'000.##0')", "err:FODF1310"},
      {"format-number(12345.678, '9.9999e999%')", "err:FODF1310"},
      {"format-number(931.45, '000.##0', 'foo:bar')", "err:FODF1280"},
  };
  for (const auto &c : cases) {
    std::string answer = d.str(c.expr);
    if (std::strncmp(c.expected, "err:", 4) == 0)
      EXPECT_NE(answer.find(c.expected + 4), std::string::npos) << c.expr << " gave " << answer;
    else
      EXPECT_EQ(answer, c.expected) << c.expr;
  }
}

// Seventeen significant digits name a double exactly: a scientific picture
// of that many digits must read back as the same double, for generated
// doubles of every magnitude and sign.
TEST(FormatNumberPictures, ScientificPictureRoundTripsGeneratedDoubles) {
  EvalDoc d("<r/>");
  uint64_t state = 88172645463325252ULL;
  for (int i = 0; i < 3000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0;
    int exponent = static_cast<int>(state % 600) - 300;
    double value = (state & 1 ? -1 : 1) * std::ldexp(mantissa + 0.5, exponent);
    char expr[160];
    std::snprintf(expr, sizeof expr, "format-number(xs:double('%.17g'), '0.0000000000000000e0')", value);
    std::string text = d.str(expr);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << expr << " gave " << text;
  }
}

// Fixed pictures against rounding by hand: n/1000 for generated integers n,
// written with two fraction digits, rounds the third digit half to even.
TEST(FormatNumberPictures, FixedPictureRoundsHalfToEvenOnDecimals) {
  EvalDoc d("<r/>");
  uint64_t state = 7;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    long long n = static_cast<long long>((state >> 20) % 100000000);
    long long hundredths = n / 10, dropped = n % 10;
    if (dropped > 5 || (dropped == 5 && hundredths % 2 == 1)) ++hundredths;
    char expr[96], expected[64];
    std::snprintf(expr, sizeof expr, "format-number(%lld.%03lld, '#,##0.00')", n / 1000, n % 1000);
    std::string whole = std::to_string(hundredths / 100), grouped;
    for (size_t k = 0; k < whole.size(); ++k) {
      grouped += whole[k];
      size_t remaining = whole.size() - k - 1;
      if (remaining > 0 && remaining % 3 == 0) grouped += ',';
    }
    std::snprintf(expected, sizeof expected, "%s.%02lld", grouped.c_str(), hundredths % 100);
    ASSERT_EQ(d.str(expr), expected) << expr;
  }
}

TEST(FormatNumberPictures, SurviveAllocationFailures) {
  EvalDoc d("<r/>");
  const char *exprs[] = {"format-number(-1234567.891, '#,##0.00;(#,##0.00)')",
                         "format-number(12345.678, 'end9.9999e99end')", "format-number(0.25, '#\xE2\x80\xB0')",
                         "format-number(12345.6789012345, '#.#,##,#')"};
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
