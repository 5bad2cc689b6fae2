// Decimal and hexadecimal character references ("&#65;", "&#x42;").
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct CharReference {
  char bytes[4];        // UTF-8 encoding of the code point
  size_t length;        // bytes in `bytes`; 0 for a code point above 0x10FFFF
  size_t consumed;      // source bytes read, from the '&' through the ';' if any
};

// Reads the character reference at `source`, which is NUL-terminated and
// starts with "&#". The digits run to ';' or the end of the source; a
// missing ';' is accepted unless `strict`. Returns false when there is no
// digit, when a byte that is not a digit of the base comes before ';' or the
// end, or when strict mode meets a missing ';'.
bool read_char_reference(const char *source, bool strict, CharReference *out);

// Writes the UTF-8 form of a code point up to 0x10FFFF (surrogates are
// encoded like any other value) and returns its length, or 0 above 0x10FFFF.
size_t encode_utf8(uint32_t code_point, char *out);

}  // namespace qv
