// The byte sets of the class escapes (\d \s \w \i \c) and of the three
// block names accepted inside classes.
#pragma once

#include <cstdint>

namespace qv {

// 32-byte membership bitmap: bit (b & 7) of byte (b >> 3) for byte b.
struct RegexByteSet {
  uint8_t bits[32];
};

// The set of the escape letter `letter` (one of c d i s w), or null.
const RegexByteSet *regex_escape_set(char letter);

// The set named inside \p{...} (Cc, IsBasicLatin, IsLatin-1Supplement),
// or null for any other name.
const RegexByteSet *regex_block_set(const char *name, unsigned long length);

inline bool regex_set_has(const uint8_t *bits, unsigned char byte) {
  return (bits[byte >> 3] >> (byte & 7)) & 1;
}
inline void regex_set_add(uint8_t *bits, unsigned char byte) {
  bits[byte >> 3] = static_cast<uint8_t>(bits[byte >> 3] | (1u << (byte & 7)));
}
// Adds every byte of `from` (or, with `complement`, every byte outside it).
inline void regex_set_merge(uint8_t *bits, const uint8_t *from, bool complement) {
  for (int i = 0; i < 32; ++i) bits[i] = static_cast<uint8_t>(bits[i] | (complement ? ~from[i] : from[i]));
}

}  // namespace qv
