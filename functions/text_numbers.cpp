// Reading numbers the way the C library's strtod and strtoll do in the C
// locale, through std::from_chars so that the process locale plays no part;
// and rounding at a decimal precision.
#include <charconv>
#include <cmath>
#include <cstring>

#include "functions/text_algorithms.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_fold(const char *p, const char *word) {
  for (; *word; ++p, ++word)
    if (lower(*p) != *word) return false;
  return true;
}

}  // namespace

size_t xpath_read_double(const char *text, double *value) {
  const char *p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == '+' || *p == '-') return 0;  // one sign only
  const char *end = p + std::strlen(p);
  double v = 0;
  const char *next = p;
  if (starts_with_fold(p, "infinity")) {
    v = INFINITY, next = p + 8;
  } else if (starts_with_fold(p, "inf")) {
    v = INFINITY, next = p + 3;
  } else if (starts_with_fold(p, "nan")) {
    v = NAN, next = p + 3;
    if (*next == '(') {  // nan(n-char-sequence)
      const char *q = next + 1;
      while ((*q >= '0' && *q <= '9') || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_') ++q;
      if (*q == ')') next = q + 1;
    }
  } else if (p[0] == '0' && lower(p[1]) == 'x') {
    auto r = std::from_chars(p + 2, end, v, std::chars_format::hex);
    if (r.ptr != p + 2 && *(p + 2) != '+' && *(p + 2) != '-') {
      next = r.ptr;  // an overflowing value is read whole and becomes infinite
      if (r.ec == std::errc::result_out_of_range) v = std::isinf(v) ? v : (v == 0 ? 0 : INFINITY);
    } else {
      v = 0, next = p + 1;  // "0x" without digits reads as the 0
    }
  } else {
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ptr == p) return 0;
    next = r.ptr;
    if (r.ec == std::errc::result_out_of_range) {
      // from_chars leaves v untouched on range errors: tell overflow from
      // underflow by the exponent's sign.
      const char *e = p;
      while (e < next && lower(*e) != 'e') ++e;
      bool underflow = e < next && e[1] == '-';
      v = underflow ? 0.0 : INFINITY;
    }
  }
  if (next == p) return 0;
  *value = negative ? -v : v;
  return static_cast<size_t>(next - text);
}

double xpath_text_to_number(const char *text) {
  if (!text) return NAN;
  const char *p = text;
  while (xpath_is_space(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return NAN;
  double value = 0;
  size_t used = xpath_read_double(p, &value);
  if (used == 0) return NAN;
  for (p += used; *p; ++p)
    if (!xpath_is_space(static_cast<unsigned char>(*p))) return NAN;
  return value;
}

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
