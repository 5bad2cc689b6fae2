// Exact comparison of decimal lexical forms, digit by digit.
#include <cstring>

#include "xpath/context/operators.h"

namespace {

// Orders two decimal texts as -1, 0 or 1 without turning them into doubles, so digits beyond a
// double's precision still count. xq_dec_str_cmp splits each text into sign, integer digits and
// fraction digits, which point into the caller's strings, then settles zeros, signs and magnitudes
// in that order. Texts with an exponent are compared as doubles instead.
struct DecimalParts {
  bool negative = false;
  const char *integer = "";
  size_t integer_length = 0;
  const char *fraction = "";
  size_t fraction_length = 0;
};

DecimalParts split(const char *text) {
  DecimalParts parts;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  if (*text == '-' || *text == '+') parts.negative = *text++ == '-';
  parts.integer = text;
  while (*text >= '0' && *text <= '9') ++text;
  parts.integer_length = static_cast<size_t>(text - parts.integer);
  if (*text == '.') {
    parts.fraction = ++text;
    while (*text >= '0' && *text <= '9') ++text;
    parts.fraction_length = static_cast<size_t>(text - parts.fraction);
  }
  // Leading zeros dropped, one digit kept.
  while (parts.integer_length > 1 && parts.integer[0] == '0') {
    ++parts.integer;
    --parts.integer_length;
  }
  return parts;
}

bool all_zero(const char *digits, size_t length) {
  // An empty run counts as zero, so a number without a fraction passes for that half.
  for (size_t i = 0; i < length; ++i)
    if (digits[i] != '0') return false;
  return true;
}

int magnitude_order(const DecimalParts &a, const DecimalParts &b) {
  if (a.integer_length != b.integer_length) return a.integer_length < b.integer_length ? -1 : 1;
  int order = std::memcmp(a.integer, b.integer, a.integer_length);
  if (order != 0) return order < 0 ? -1 : 1;
  size_t longest = a.fraction_length > b.fraction_length ? a.fraction_length : b.fraction_length;
  for (size_t i = 0; i < longest; ++i) {
    // Missing digits read as '0', so "1.5" equals "1.50" and is below "1.51".
    char da = i < a.fraction_length ? a.fraction[i] : '0';
    char db = i < b.fraction_length ? b.fraction[i] : '0';
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

}  // namespace

int xq_dec_str_cmp(const char *a, const char *b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  if (std::strpbrk(a, "eE") != nullptr || std::strpbrk(b, "eE") != nullptr) {
    double da = xpath_leading_number(a), db = xpath_leading_number(b);
    return da < db ? -1 : (da > db ? 1 : 0);
  }
  DecimalParts pa = split(a), pb = split(b);
  bool za = all_zero(pa.integer, pa.integer_length) && all_zero(pa.fraction, pa.fraction_length);
  bool zb = all_zero(pb.integer, pb.integer_length) && all_zero(pb.fraction, pb.fraction_length);
  // Zeros are settled before the signs, or "-0.0" would sort below "0".
  if (za && zb) return 0;
  if (pa.negative != pb.negative) return pa.negative ? -1 : 1;
  int order = magnitude_order(pa, pb);
  // Among negatives the larger magnitude is the smaller number: "-3" against "-2" has order 1 and
  // returns -1.
  return pa.negative ? -order : order;
}
