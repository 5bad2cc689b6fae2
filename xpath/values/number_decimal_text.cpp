// Numbers in the XPath 1.0 string() form: plain decimal notation, never an
// exponent, with the fewest significant digits that read back to the same
// double (the shortest form std::to_chars gives, so no locale is involved).
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/number_text.h"

namespace {

// Room for the longest form: a sign, "0.", 323 zeros and 17 digits.
constexpr size_t kDecimalRoom = 400;

size_t put_text(char *out, const char *text) {
  const size_t length = std::strlen(text);
  std::memcpy(out, text, length + 1);
  return length;
}

}  // namespace

size_t xpath_number_format_decimal(double value, char *out) {
  if (std::isnan(value)) return put_text(out, "NaN");
  if (std::isinf(value)) return put_text(out, value < 0 ? "-Infinity" : "Infinity");
  if (value == 0) return put_text(out, "0");  // negative zero too
  char scientific[64];
  const auto written = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  const char *cursor = scientific;
  size_t length = 0;
  if (*cursor == '-') out[length++] = *cursor++;
  // The significant digits, the point dropped.
  char digits[24];
  size_t count = 0;
  for (; cursor < written.ptr && *cursor != 'e'; ++cursor)
    if (*cursor != '.' && count < sizeof digits) digits[count++] = *cursor;
  int exponent = 0;
  if (cursor < written.ptr) std::from_chars(cursor[1] == '+' ? cursor + 2 : cursor + 1, written.ptr, exponent);
  // Digits before the point.
  const long point = static_cast<long>(exponent) + 1;
  if (point <= 0) {
    out[length++] = '0';
    out[length++] = '.';
    for (long i = 0; i < -point; ++i) out[length++] = '0';
    for (size_t i = 0; i < count; ++i) out[length++] = digits[i];
  } else {
    for (long i = 0; i < point; ++i) out[length++] = static_cast<size_t>(i) < count ? digits[i] : '0';
    if (static_cast<size_t>(point) < count) {
      out[length++] = '.';
      for (size_t i = static_cast<size_t>(point); i < count; ++i) out[length++] = digits[i];
    }
  }
  out[length] = '\0';
  return length;
}

char *xpath_number_to_decimal_string(double value) {
  char buffer[kDecimalRoom];
  const size_t length = xpath_number_format_decimal(value, buffer);
  return qv::rt_strndup(buffer, length);
}
