// Character stepping over UTF-8 texts by lead byte, and the fixed white
// space class of the string and number functions.
#include "functions/support/text_algorithms.h"

bool xpath_is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t xpath_utf8_char_bytes(const char *p) {
  auto lead = static_cast<unsigned char>(*p);
  size_t want = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  for (size_t i = 1; i < want; ++i)
    if (p[i] == '\0') return 1;  // cut short by the end of the text
  return want;
}

size_t xpath_utf8_length(const char *text) {
  size_t count = 0;
  for (const char *p = text; *p; p += xpath_utf8_char_bytes(p)) ++count;
  return count;
}

uint32_t xpath_utf8_code_point(const char *p, size_t bytes) {
  auto b = [p](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(p[i])); };
  switch (bytes) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return b(0);
  }
}
