// Writing out the exact value of a double: m * 2^e as the digits of
// m * 2^e for e >= 0, and of m * 5^-e with the point -e places from the
// right for e < 0.
#include "xpath/values/double_decimal_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/big_magnitude.h"

namespace {

// value *= factor^count, with factor below the limb base.
bool multiply_power(MagnitudeLimbs *value, uint32_t factor, int count) {
  MagnitudeLimbs step, product;
  if (!step.push(factor)) return false;
  for (int i = 0; i < count; ++i) {
    if (!magnitude_multiply(*value, step, &product) || !magnitude_copy(product, value)) return false;
  }
  return true;
}

// value *= base^exponent, in steps of the largest power below the limb base.
bool scale(MagnitudeLimbs *value, uint32_t base, int exponent) {
  uint32_t chunk = 1;
  int per_chunk = 0;
  while (static_cast<uint64_t>(chunk) * base < kMagnitudeBase) {
    chunk *= base;
    ++per_chunk;
  }
  return multiply_power(value, chunk, exponent / per_chunk) && multiply_power(value, base, exponent % per_chunk);
}

}  // namespace

char *xpath_double_exact_decimal_text(double value) {
  if (!std::isfinite(value)) return nullptr;
  const bool negative = std::signbit(value) && value != 0;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  while (mantissa != 0 && (mantissa & 1) == 0 && exponent < 0) {
    mantissa >>= 1;
    ++exponent;
  }
  MagnitudeLimbs digits;
  for (uint64_t rest = mantissa; rest != 0; rest /= kMagnitudeBase)
    if (!digits.push(static_cast<uint32_t>(rest % kMagnitudeBase))) return nullptr;
  const size_t point = exponent < 0 ? static_cast<size_t>(-exponent) : 0;
  if (!(exponent >= 0 ? scale(&digits, 2, exponent) : scale(&digits, 5, -exponent))) return nullptr;
  // The digits with at least one before the point.
  const size_t count = magnitude_digit_count(digits);
  const size_t width = count > point ? count : point + 1;
  auto *text = static_cast<char *>(qv::rt_alloc(width + 3));
  if (text == nullptr) return nullptr;
  size_t at = 0;
  if (negative) text[at++] = '-';
  magnitude_write(digits, width, text + at);
  size_t end = at + width;
  if (point > 0) {
    // Move the fraction one place right for the point, then drop its
    // trailing zeros (the mantissa is odd, so there are none, but a zero
    // value has only zeros).
    std::memmove(text + end - point + 1, text + end - point, point);
    text[end - point] = '.';
    ++end;
    while (text[end - 1] == '0') --end;
    if (text[end - 1] == '.') --end;
  }
  text[end] = '\0';
  return text;
}
