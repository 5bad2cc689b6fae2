// AVX2 byte-search kernels. Only these functions are compiled for AVX2 (by
// their target attribute); the rest of the library stays baseline x86-64,
// and the dispatcher calls them only on processors that support AVX2.
// Every load is an unaligned load that lies wholly inside buf[0, len).
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "parser/text_search.h"
#include "parser/text_search_kernels.h"

#define QV_AVX2 __attribute__((target("avx2,popcnt")))

namespace {

// Bit i set when byte i of the 32 bytes at p equals the needle.
QV_AVX2 inline uint32_t match_mask32(const char *p, __m256i needle) {
  __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, needle)));
}

// Bit i set when byte i of the 16 bytes at p equals the needle.
QV_AVX2 inline uint32_t match_mask16(const char *p, __m256i needle) {
  __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm256_castsi256_si128(needle))));
}

ptrdiff_t find3_bytes(const char *buf, size_t from, size_t len, char a, char b, char c) {
  for (size_t i = from; i + 2 < len; ++i)
    if (buf[i] == a && buf[i + 1] == b && buf[i + 2] == c) return static_cast<ptrdiff_t>(i);
  return -1;
}

}  // namespace

QV_AVX2 int quorvel_text_contains_avx2(const char *buf, size_t len, char c) {
  const __m256i needle = _mm256_set1_epi8(c);
  size_t i = 0;
  for (; len - i >= 32; i += 32)
    if (match_mask32(buf + i, needle)) return 1;
  if (len - i >= 16) {
    if (match_mask16(buf + i, needle)) return 1;
    i += 16;
  }
  for (; i < len; ++i)
    if (buf[i] == c) return 1;
  return 0;
}

QV_AVX2 ptrdiff_t quorvel_text_find3_avx2(const char *buf, size_t len, char a, char b, char c) {
  if (len < 32) return find3_bytes(buf, 0, len, a, b, c);
  const __m256i va = _mm256_set1_epi8(a);
  const __m256i vb = _mm256_set1_epi8(b);
  const __m256i vc = _mm256_set1_epi8(c);
  // A block of 32 bytes settles the 30 start positions whose three bytes it
  // holds; stepping by 30 keeps a 2-byte overlap so that sequences crossing
  // a block boundary are seen whole in the next block.
  size_t i = 0;
  for (; len - i >= 32; i += 30) {
    const char *p = buf + i;
    uint32_t hits = match_mask32(p, va) & (match_mask32(p, vb) >> 1) & (match_mask32(p, vc) >> 2);
    if (hits) return static_cast<ptrdiff_t>(i + static_cast<size_t>(__builtin_ctz(hits)));
  }
  return find3_bytes(buf, i, len, a, b, c);
}

QV_AVX2 size_t quorvel_text_count_char_avx2(const char *buf, size_t len, char c) {
  const __m256i needle = _mm256_set1_epi8(c);
  size_t count = 0;
  size_t i = 0;
  for (; len - i >= 128; i += 128) {
    count += static_cast<size_t>(__builtin_popcount(match_mask32(buf + i, needle)) +
                                 __builtin_popcount(match_mask32(buf + i + 32, needle)) +
                                 __builtin_popcount(match_mask32(buf + i + 64, needle)) +
                                 __builtin_popcount(match_mask32(buf + i + 96, needle)));
  }
  for (; len - i >= 32; i += 32) count += static_cast<size_t>(__builtin_popcount(match_mask32(buf + i, needle)));
  if (len - i >= 16) {
    count += static_cast<size_t>(__builtin_popcount(match_mask16(buf + i, needle)));
    i += 16;
  }
  for (; i < len; ++i) count += buf[i] == c;
  return count;
}

namespace {

// Adds the byte lanes of a counter to a 64-bit total.
QV_AVX2 inline uint64_t lane_sum(__m256i counter) {
  __m256i sums = _mm256_sad_epu8(counter, _mm256_setzero_si256());
  return static_cast<uint64_t>(_mm256_extract_epi64(sums, 0)) + static_cast<uint64_t>(_mm256_extract_epi64(sums, 1)) +
         static_cast<uint64_t>(_mm256_extract_epi64(sums, 2)) + static_cast<uint64_t>(_mm256_extract_epi64(sums, 3));
}

// Counts a, b and c among the len bytes into counts[0..2].
QV_AVX2 void count3(const char *buf, size_t len, char a, char b, char c, uint64_t counts[3]) {
  const __m256i va = _mm256_set1_epi8(a), vb = _mm256_set1_epi8(b), vc = _mm256_set1_epi8(c);
  uint64_t ta = 0, tb = 0, tc = 0;
  size_t i = 0;
  // Byte-wide counters take at most 255 blocks before they are folded.
  while (len - i >= 32) {
    __m256i ca = _mm256_setzero_si256(), cb = _mm256_setzero_si256(), cc = _mm256_setzero_si256();
    size_t blocks = (len - i) / 32;
    if (blocks > 255) blocks = 255;
    for (size_t k = 0; k < blocks; ++k, i += 32) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
      ca = _mm256_sub_epi8(ca, _mm256_cmpeq_epi8(v, va));
      cb = _mm256_sub_epi8(cb, _mm256_cmpeq_epi8(v, vb));
      cc = _mm256_sub_epi8(cc, _mm256_cmpeq_epi8(v, vc));
    }
    ta += lane_sum(ca);
    tb += lane_sum(cb);
    tc += lane_sum(cc);
  }
  for (; i < len; ++i) {
    ta += buf[i] == a;
    tb += buf[i] == b;
    tc += buf[i] == c;
  }
  counts[0] = ta;
  counts[1] = tb;
  counts[2] = tc;
}

}  // namespace

QV_AVX2 void quorvel_text_count3_avx2(const char *buf, size_t len, char a, char b, char c, size_t *count_a,
                                      size_t *count_b, size_t *count_c) {
  uint64_t counts[3];
  count3(buf, len, a, b, c, counts);
  *count_a = counts[0];
  *count_b = counts[1];
  *count_c = counts[2];
}

namespace {

// The census counters of one stretch of 32-byte blocks, byte-wide.
struct CensusLanes {
  __m256i lt, close, assign, colon, rewrite;
};

}  // namespace

namespace {

// The census of the AVX2 kernels; with kCopy each block is stored to copy
// as it is read, so that the parser's working copy costs no pass of its own.
template <bool kCopy>
QV_AVX2 inline void census_blocks(const char *buf, size_t len, char *copy, TextCensus *out) {
  const __m256i v_lt = _mm256_set1_epi8('<'), v_slash = _mm256_set1_epi8('/'), v_eq = _mm256_set1_epi8('=');
  const __m256i v_dq = _mm256_set1_epi8('"'), v_sq = _mm256_set1_epi8('\''), v_colon = _mm256_set1_epi8(':');
  const __m256i v_upper_a = _mm256_set1_epi8('A'), v_amp = _mm256_set1_epi8('&'), v_cr = _mm256_set1_epi8('\r');
  const __m256i v_space = _mm256_set1_epi8(0x20), v_tab = _mm256_set1_epi8('\t'), v_lf = _mm256_set1_epi8('\n');
  const __m256i v_bracket = _mm256_set1_epi8(']');
  const __m256i zero = _mm256_setzero_si256();
  TextCensus total{0, 0, 0, 0, 0, len, false, false};
  __m256i zeros = zero, odd = zero, brackets = zero;
  size_t i = 0;
  // Each block also reads the byte after it (for pairs such as "</"), so the
  // vector loop stops one byte early; byte-wide counters fold every 255
  // blocks.
  while (len - i >= 33) {
    CensusLanes c{zero, zero, zero, zero, zero};
    size_t blocks = (len - i - 1) / 32;
    if (blocks > 255) blocks = 255;
    for (size_t k = 0; k < blocks; ++k, i += 32) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
      if (kCopy) _mm256_storeu_si256(reinterpret_cast<__m256i *>(copy + i), v);
      __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i + 1));
      __m256i is_lt = _mm256_cmpeq_epi8(v, v_lt);
      c.lt = _mm256_sub_epi8(c.lt, is_lt);
      c.close = _mm256_sub_epi8(c.close, _mm256_and_si256(is_lt, _mm256_cmpeq_epi8(after, v_slash)));
      __m256i quote_after = _mm256_or_si256(_mm256_cmpeq_epi8(after, v_dq), _mm256_cmpeq_epi8(after, v_sq));
      c.assign = _mm256_sub_epi8(c.assign, _mm256_and_si256(_mm256_cmpeq_epi8(v, v_eq), quote_after));
      // after >= 'A' (unsigned) exactly when max(after, 'A') is after.
      __m256i name_after = _mm256_cmpeq_epi8(_mm256_max_epu8(after, v_upper_a), after);
      c.colon = _mm256_sub_epi8(c.colon, _mm256_and_si256(_mm256_cmpeq_epi8(v, v_colon), name_after));
      c.rewrite = _mm256_sub_epi8(c.rewrite, _mm256_or_si256(_mm256_cmpeq_epi8(v, v_amp), _mm256_cmpeq_epi8(v, v_cr)));
      zeros = _mm256_or_si256(zeros, _mm256_cmpeq_epi8(v, zero));
      // Signed: bytes past ASCII are negative, so below 0x20 as well.
      __m256i allowed = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, v_tab), _mm256_cmpeq_epi8(v, v_lf)),
                                        _mm256_cmpeq_epi8(v, v_cr));
      odd = _mm256_or_si256(odd, _mm256_andnot_si256(allowed, _mm256_cmpgt_epi8(v_space, v)));
      brackets = _mm256_or_si256(brackets, _mm256_cmpeq_epi8(v, v_bracket));
    }
    total.lt += lane_sum(c.lt);
    total.close += lane_sum(c.close);
    total.assign += lane_sum(c.assign);
    total.colon += lane_sum(c.colon);
    total.rewrite += lane_sum(c.rewrite);
  }
  // The tail (pairs that start in it end in it too).
  TextCensus tail;
  census_scalar(buf + i, len - i, &tail);
  if (kCopy && len > i) std::memcpy(copy + i, buf + i, len - i);
  total.lt += tail.lt;
  total.close += tail.close;
  total.assign += tail.assign;
  total.colon += tail.colon;
  total.rewrite += tail.rewrite;
  total.odd_bytes = tail.odd_bytes || !_mm256_testz_si256(odd, odd);
  total.bracket = tail.bracket || !_mm256_testz_si256(brackets, brackets);
  if (!_mm256_testz_si256(zeros, zeros)) {
    // Rare: the parse fails at the first zero byte, wherever it is.
    for (total.first_zero = 0; buf[total.first_zero] != 0; ++total.first_zero) {
    }
  } else if (tail.first_zero < len - i) {
    total.first_zero = i + tail.first_zero;
  }
  *out = total;
}

}  // namespace

QV_AVX2 void quorvel_text_census_avx2(const char *buf, size_t len, TextCensus *out) {
  census_blocks<false>(buf, len, nullptr, out);
}

QV_AVX2 void quorvel_text_census_copy_avx2(const char *buf, size_t len, char *copy, TextCensus *out) {
  census_blocks<true>(buf, len, copy, out);
}
