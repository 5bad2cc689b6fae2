// The text scan of the single-pass parser, shared by its general step and
// its fast lane.
#pragma once

#include <emmintrin.h>

// Finds the next '<' from p (or the end), noting '&' and carriage returns
// on the way (in a text the census found none in, only the '<' is looked
// for). Reads 16 bytes at a time: the working copy's zero padding makes
// loads up to 64 bytes past the end safe.
template <bool kPlain>
inline char *dp_scan_text_run(char *p, char *end, bool *has_amp, bool *has_cr) {
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i cr = _mm_set1_epi8('\r');
  while (p < end) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    unsigned lt_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lt)));
    if (kPlain) {
      if (lt_mask) {
        char *found = p + __builtin_ctz(lt_mask);
        return found < end ? found : end;
      }
      p += 16;
      continue;
    }
    unsigned other = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, amp), _mm_cmpeq_epi8(block, cr))));
    if (lt_mask) {
      unsigned before = (lt_mask & (0u - lt_mask)) - 1;  // bits below the first '<'
      if (other & before) {
        for (unsigned bits = other & before; bits; bits &= bits - 1) {
          char c = p[__builtin_ctz(bits)];
          *has_amp |= c == '&';
          *has_cr |= c == '\r';
        }
      }
      char *found = p + __builtin_ctz(lt_mask);
      return found < end ? found : end;
    }
    for (unsigned bits = other; bits; bits &= bits - 1) {
      if (p + __builtin_ctz(bits) >= end) break;
      char c = p[__builtin_ctz(bits)];
      *has_amp |= c == '&';
      *has_cr |= c == '\r';
    }
    p += 16;
  }
  return end;
}
