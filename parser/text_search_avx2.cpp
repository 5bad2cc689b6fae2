// AVX2 byte-search kernels. Only these functions are compiled for AVX2 (by
// their target attribute); the rest of the library stays baseline x86-64,
// and the dispatcher calls them only on processors that support AVX2.
// Every load is an unaligned load that lies wholly inside buf[0, len).
#include <immintrin.h>

#include <cstdint>

#include "parser/text_search_kernels.h"

#define QV_AVX2 __attribute__((target("avx2")))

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
