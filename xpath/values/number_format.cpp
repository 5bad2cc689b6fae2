// Writing numbers in the XPath 1.0 form and in the canonical XSD form with
// std::to_chars, so the process locale never changes a decimal point.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/number_text.h"

namespace {

size_t put(char *out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return text.size();
}

// Removes trailing zeros of a fraction and a point left bare.
size_t trim_fraction(char *text, size_t length) {
  if (!std::memchr(text, '.', length)) return length;
  while (length && text[length - 1] == '0') --length;
  if (length && text[length - 1] == '.') --length;
  text[length] = '\0';
  return length;
}

// Splits a scientific form "m.mmme+XX" and trims the mantissa's zeros;
// returns the mantissa length and points *exponent at the letter e.
size_t trim_mantissa(char *text, size_t length, const char **exponent) {
  char *e = static_cast<char *>(std::memchr(text, 'e', length));
  size_t mantissa = static_cast<size_t>(e - text);
  char saved = *e;
  *e = '\0';
  size_t trimmed = trim_fraction(text, mantissa);
  *e = saved;
  *exponent = e;
  return trimmed;
}

size_t integer_text(long long value, char *out) {
  auto r = std::to_chars(out, out + 32, value);
  *r.ptr = '\0';
  return static_cast<size_t>(r.ptr - out);
}

size_t scientific(double value, int precision, char *out) {
  auto r = std::to_chars(out, out + 63, value, std::chars_format::scientific, precision);
  *r.ptr = '\0';
  return static_cast<size_t>(r.ptr - out);
}

// True when the text reads back as the value (in single precision for
// floats).
bool reads_back(const char *text, size_t length, double value, bool float_flag) {
  if (float_flag) {
    float f = 0;
    std::from_chars(text, text + length, f);
    return f == static_cast<float>(value);
  }
  double d = 0;
  std::from_chars(text, text + length, d);
  return d == value;
}

// The scientific form with the fewest fraction digits (from `least`) that
// reads back to the value: the trimmed mantissa's length is returned, the
// precision used and the exponent are stored.
size_t shortest_scientific(bool float_flag, double value, int least, char *sci, int *precision, long *exponent) {
  size_t length = 0;
  int p = least;
  for (; p <= 17; ++p) {
    length = scientific(value, p, sci);
    if (reads_back(sci, length, value, float_flag)) break;
  }
  if (p > 17) length = scientific(value, p = 17, sci);
  *precision = p;
  const char *exponent_letter;
  size_t mantissa = trim_mantissa(sci, length, &exponent_letter);
  const char *e = exponent_letter + 1;
  std::from_chars(e + (*e == '+'), sci + length, *exponent);
  return mantissa;
}

}  // namespace

size_t xpath_number_format(double value, char *out) {
  if (std::isnan(value)) return put(out, "NaN");
  if (std::isinf(value)) return put(out, value > 0 ? "Infinity" : "-Infinity");
  if (value == 0) return put(out, "0");
  if (value > -2147483648.0 && value < 2147483647.0 && value == std::trunc(value))
    return integer_text(static_cast<long long>(value), out);
  double magnitude = std::fabs(value);
  if (magnitude > 1e9 || magnitude < 1e-5) {
    size_t length = scientific(value, 14, out);
    const char *exponent;
    size_t mantissa = trim_mantissa(out, length, &exponent);
    std::memmove(out + mantissa, exponent, std::strlen(exponent) + 1);
    return std::strlen(out);
  }
  int k = static_cast<int>(std::trunc(std::log10(magnitude)));
  int digits = k < 1 ? 15 - k : 14 - k;
  auto r = std::to_chars(out, out + 63, value, std::chars_format::fixed, digits);
  *r.ptr = '\0';
  return trim_fraction(out, static_cast<size_t>(r.ptr - out));
}

size_t xpath_number_format_typed(bool float_flag, double value, char *out) {
  if (float_flag) value = static_cast<float>(value);
  if (std::isnan(value)) return put(out, "NaN");
  if (std::isinf(value)) return put(out, value > 0 ? "INF" : "-INF");
  if (value == 0) return put(out, std::signbit(value) ? "-0" : "0");
  double magnitude = std::fabs(value);
  if (magnitude < 1e18 && value == std::trunc(value)) return integer_text(static_cast<long long>(value), out);
  char sci[64];
  long exponent = 0;
  int precision = 0;
  size_t mantissa = shortest_scientific(float_flag, value, 1, sci, &precision, &exponent);
  if (magnitude > 1e18 || magnitude < 1e-18) {
    std::memcpy(out, sci, mantissa);
    out[mantissa] = 'E';
    auto r = std::to_chars(out + mantissa + 1, out + 63, exponent);
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - out);
  }
  long digits = precision - exponent;
  if (digits < 0) digits = 0;
  if (digits > 40) digits = 40;
  auto r = std::to_chars(out, out + 63, value, std::chars_format::fixed, static_cast<int>(digits));
  *r.ptr = '\0';
  return trim_fraction(out, static_cast<size_t>(r.ptr - out));
}

size_t xpath_number_format_cast(bool float_flag, double value, char *out) {
  if (float_flag) value = static_cast<float>(value);
  double magnitude = std::fabs(value);
  if (!std::isfinite(value) || value == 0 || (magnitude >= 1e-6 && magnitude < 1e6))
    return xpath_number_format_typed(float_flag, value, out);
  // The shortest mantissa that reads back, with at least one fraction digit.
  char sci[64];
  long exponent = 0;
  int precision = 0;
  size_t mantissa = shortest_scientific(float_flag, value, 0, sci, &precision, &exponent);
  std::memcpy(out, sci, mantissa);
  if (!std::memchr(sci, '.', mantissa)) {
    std::memcpy(out + mantissa, ".0", 2);
    mantissa += 2;
  }
  out[mantissa] = 'E';
  auto r = std::to_chars(out + mantissa + 1, out + 63, exponent);
  *r.ptr = '\0';
  return static_cast<size_t>(r.ptr - out);
}

char *xpath_number_to_string(double value) {
  char buffer[64];
  size_t length = xpath_number_format(value, buffer);
  return qv::rt_strndup(buffer, length);
}

char *xpath_number_to_string_xq_typed(int float_flag, double value) {
  char buffer[64];
  size_t length = xpath_number_format_typed(float_flag != 0, value, buffer);
  return qv::rt_strndup(buffer, length);
}
