// Reading integers the way the C library's strtoll does in the C locale,
// through std::from_chars so that the process locale plays no part; and
// rounding at a decimal precision.
#include <charconv>
#include <cmath>
#include <cstring>

#include "functions/support/text_algorithms.h"

size_t xpath_read_int64(const char *text, int64_t *value, bool *range_error) {
  const char *p = text;
  *range_error = false;
  while (xpath_is_space(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char *digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == digits) return 0;
  uint64_t magnitude = 0;
  auto r = std::from_chars(digits, p, magnitude);
  uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (r.ec != std::errc() || magnitude > limit) {
    *range_error = true;
    *value = negative ? INT64_MIN : INT64_MAX;
  } else {
    *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  return static_cast<size_t>(p - text);
}

double xpath_round_scaled(double x, double scale) {
  double h = x * scale;
  if (std::isnan(h) || h == 0) return h / scale;
  // 2^52 and beyond every double is whole: nothing below the scale to round.
  // This also covers x * scale overflowing to infinity.
  if (std::fabs(h) >= 4503599627370496.0) return x;
  double rounded = xpath_round_half_up(h);
  if (h > -0.5 && h < 0) rounded = -0.0;
  return rounded / scale;
}
