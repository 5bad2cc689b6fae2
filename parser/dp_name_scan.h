// Names in the fast lane of the single-pass parser: where a name without a
// prefix ends, found sixteen bytes at a time (SSE2, which every x86-64
// processor has) instead of a loop with a branch per byte, and the hash of
// an element name, looked up for the short names a document repeats. The
// scan reads up to fifteen bytes past what it reports; the working copy's
// 65 zero bytes of padding keep those reads inside it.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/records/element.h"
#include "parser/dp_state.h"

// The bytes of a block that may stand in a name without a prefix: ASCII
// letters and digits, '_', '.', '-' and every byte past ASCII (the character
// check of such names comes after), as a 16-bit mask.
inline unsigned dp_unprefixed_name_mask(__m128i v) {
  // A letter of either case: bit 5 set makes capitals small letters, and
  // only letters land in 'a'..'z' that way. Compares are signed, so bytes
  // past ASCII count as below every bound.
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i letter =
      _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), lower));
  const __m128i digit =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), v));
  const __m128i mark = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
  const __m128i name = _mm_or_si128(_mm_or_si128(letter, digit), mark);
  return static_cast<unsigned>(_mm_movemask_epi8(name) | _mm_movemask_epi8(v));
}

// The first byte from p that stands in no name without a prefix (a ':' among
// them); *past_ascii is set when a byte before it is past ASCII.
inline char *dp_scan_unprefixed_name(char *p, bool *past_ascii) {
  unsigned high = 0;
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned stop = ~dp_unprefixed_name_mask(v) & 0xFFFFu;
    const unsigned bytes = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (stop) {
      high |= bytes & ((stop & (0u - stop)) - 1);
      *past_ascii = high != 0;
      return p + __builtin_ctz(stop);
    }
    high |= bytes;
    p += 16;
  }
}

// The element_name_hash of an open element's name, from the table for a
// name of sixteen bytes or fewer.
inline uint16_t dp_element_name_hash(DpNameHashes &hashes, const DpOpenName &name) {
  if (name.length > 16) return element_name_hash(name.name, name.length);
  const uint64_t tail = name.length > 8 ? dp_first_bytes(dp_load8(name.name + 8), name.length - 8) : 0;
  const auto slot = static_cast<size_t>(((name.head ^ (tail * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u) >> 58);
  if (hashes.head[slot] == name.head && hashes.tail[slot] == tail) return hashes.hash[slot];
  const uint16_t hash = element_name_hash(name.name, name.length);
  hashes.head[slot] = name.head;
  hashes.tail[slot] = tail;
  hashes.hash[slot] = hash;
  return hash;
}
