#include "core/text/char_reference.h"

namespace qv {
namespace {

inline constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// Value of `c` as a digit of `base` (10 or 16), or -1.
int digit_value(char c, uint32_t base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

size_t encode_utf8(uint32_t code_point, char *out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  if (code_point <= kMaxCodePoint) {
    out[0] = static_cast<char>(0xF0 | (code_point >> 18));
    out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
  }
  return 0;
}

bool read_char_reference(const char *source, bool strict, CharReference *out) {
  const char *p = source + 2;  // past "&#"
  uint32_t base = 10;
  if (*p == 'x' || *p == 'X') {
    base = 16;
    ++p;
  }
  // The value saturates just above the largest code point, so any number of
  // digits is read without overflow.
  uint32_t value = 0;
  const char *digits = p;
  for (; *p != '\0' && *p != ';'; ++p) {
    int digit = digit_value(*p, base);
    if (digit < 0) return false;
    value = value * base + static_cast<uint32_t>(digit);
    if (value > kMaxCodePoint) value = kMaxCodePoint + 1;
  }
  if (p == digits) return false;
  // NUL, surrogates and values beyond Unicode are not characters: such a
  // reference is invalid like one with a bad digit, and nothing is written.
  if (value == 0 || value > kMaxCodePoint || (value >= 0xD800 && value <= 0xDFFF)) return false;
  if (*p == ';')
    ++p;
  else if (strict)
    return false;
  out->length = encode_utf8(value, out->bytes);
  out->consumed = static_cast<size_t>(p - source);
  return true;
}

}  // namespace qv
