// Quoted values read sixteen bytes at a time (SSE2, which every x86-64
// processor has): the fast lane of the single-pass parser finds where a value
// ends without a branch per byte. The scan reads up to fifteen bytes past
// what it reports; the working copy's 65 zero bytes of padding keep those
// reads inside it.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

// The end of a quoted value starting at p: the first byte that is the quote,
// a '<' (which no value may hold), a tab, a line feed, a carriage return or
// a zero byte (the padding after the input, or nothing else: a text holding
// a zero byte is refused before parsing).
inline char *dp_scan_value(char *p, char quote) {
  const __m128i q = _mm_set1_epi8(quote);
  const __m128i zero = _mm_setzero_si128();
  const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const __m128i lt = _mm_set1_epi8('<');
  for (;;) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, q), _mm_cmpeq_epi8(block, zero)),
                               _mm_or_si128(_mm_cmpeq_epi8(block, tab),
                                            _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr))));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, lt));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask) return p + __builtin_ctz(mask);
    p += 16;
  }
}
