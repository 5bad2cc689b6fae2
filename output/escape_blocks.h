// The escapers' 16-byte step: which bytes of a block each kind of
// escaping replaces, and the one-block copy of a short run that needs no
// replacement, which callers inline ahead of the escaper's call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errors/sanitizer_build.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

enum class Escape { kText, kAttribute, kHtmlAttribute, kLink, kUriAttribute, kCanonicalText, kCanonicalAttribute };

#ifdef __SSE2__
inline __m128i byte_equals(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// Bit i set when byte i of the block needs a replacement.
template <Escape kind>
inline unsigned special_mask(__m128i v) {
  if constexpr (kind == Escape::kCanonicalAttribute) {
    const __m128i markup = _mm_or_si128(_mm_or_si128(byte_equals(v, '&'), byte_equals(v, '<')), byte_equals(v, '"'));
    const __m128i controls = _mm_or_si128(_mm_or_si128(byte_equals(v, '\t'), byte_equals(v, '\n')), byte_equals(v, '\r'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(markup, controls)));
  }
  __m128i m = _mm_or_si128(_mm_or_si128(byte_equals(v, '&'), byte_equals(v, '<')), byte_equals(v, '>'));
  if constexpr (kind == Escape::kText || kind == Escape::kCanonicalText) {
    m = _mm_or_si128(m, byte_equals(v, '\r'));
  } else if constexpr (kind == Escape::kLink) {
    // Signed compare: bytes 0x80-0xFF are negative and count as below 0x21.
    m = _mm_or_si128(m, _mm_or_si128(byte_equals(v, '"'), _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21)), byte_equals(v, 0x7F))));
  } else if constexpr (kind == Escape::kUriAttribute) {
    m = _mm_or_si128(m, _mm_or_si128(byte_equals(v, '"'), _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), byte_equals(v, 0x7F))));
  } else {
    m = _mm_or_si128(m, _mm_or_si128(byte_equals(v, '"'), byte_equals(v, '\r')));
    if constexpr (kind == Escape::kAttribute) m = _mm_or_si128(m, _mm_or_si128(byte_equals(v, '\t'), byte_equals(v, '\n')));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

#if defined(__SSE2__) && !QUORVEL_SANITIZED
// A block load from `at` stays inside its 4 KiB page, so reading past the
// end of the text (to fill the block) cannot fault. Sanitizer builds (see
// core/errors/sanitizer_build.h) take the byte loop instead, as the sanitizers
// would report the read.
inline bool block_stays_in_page(const char *at) { return (reinterpret_cast<uintptr_t>(at) & 4095) <= 4096 - 16; }
#define QUORVEL_ESCAPE_SHORT_TAILS 1
#endif

// Copies a run of 1 to 16 bytes with one block load and store when none
// of its bytes needs a replacement (the target has room for 16 bytes);
// false, with nothing copied, when one does or the load could leave the
// run's page (and always in sanitizer builds).
template <Escape kind>
inline bool copy_plain_block(char *p, const char *bytes, size_t count) {
#ifdef QUORVEL_ESCAPE_SHORT_TAILS
  if (count - 1 >= 16 || !block_stays_in_page(bytes)) return false;
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
  if (special_mask<kind>(block) & ((1u << count) - 1)) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), block);
  return true;
#else
  (void)p;
  (void)bytes;
  (void)count;
  return false;
#endif
}
