// The escapers' tables: for every byte, the text written in its place
// (none when it stands for itself), and the same set of bytes as two
// 16-entry nibble tables for the vector kernels that classify 32 bytes at
// a time by table look-ups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct EscapeReplacement {
  char text[7];
  uint8_t length;  // 0: the byte stands for itself
};
static_assert(sizeof(EscapeReplacement) == 8);

// Writes the replacement with one 8-byte store (the room reserved covers
// it) and returns the end of its text.
inline char *put_replacement(char *p, const EscapeReplacement &r) {
  std::memcpy(p, r.text, sizeof r);
  return p + r.length;
}

// After a block store: moves past the `plain` bytes before the block's
// first special byte (the store wrote them) and writes that byte's
// replacement; *i is the source offset, which ends up behind the byte.
inline char *replace_after_plain(char *p, const char *bytes, size_t *i, unsigned plain,
                                 const EscapeReplacement *table) {
  *i += plain;
  p = put_replacement(p + plain, table[static_cast<uint8_t>(bytes[*i])]);
  ++*i;
  return p;
}

// A byte b below 0x80 is special when lo[b & 15] & hi[b >> 4] is non-zero:
// hi gives each high nibble 0-7 a bit of its own, lo the bits of the high
// nibbles that make a special byte with that low nibble. Bytes from 0x80
// on read hi entries of 0, so only sets of ASCII bytes have such tables.
struct EscapeNibbles {
  uint8_t lo[16];
  uint8_t hi[16];
};

// The nibble tables of the bytes below 0x80 that `table` (256 entries)
// replaces.
constexpr EscapeNibbles escape_nibbles(const EscapeReplacement *table) {
  EscapeNibbles n{};
  for (int h = 0; h < 8; ++h) n.hi[h] = static_cast<uint8_t>(1u << h);
  for (int b = 0; b < 0x80; ++b) {
    if (table[b].length) n.lo[b & 15] = static_cast<uint8_t>(n.lo[b & 15] | (1u << (b >> 4)));
  }
  return n;
}

// True when the processor runs the AVX2 kernel (asked once per process;
// the feature test also checks that the system saves the AVX registers).
inline bool escape_avx2_usable() {
#ifdef __x86_64__
  static const bool usable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return usable;
#else
  return false;
#endif
}

// Escapes bytes[0, count) 32 bytes at a time with AVX2 (call it only when
// escape_avx2_usable()), sets *consumed to the bytes done and returns the
// end of the output. It may stop short of the end (fewer than 32 bytes
// before it) where a block load would leave the page or a sanitizer
// watches the reads. `table` must replace no byte from 0x80 on; the room at `p`
// is that of the escapers (worst case plus 16 bytes).
char *escape_blocks_avx2(char *p, const char *bytes, size_t count, size_t *consumed,
                         const EscapeReplacement *table, const EscapeNibbles &nibbles);
