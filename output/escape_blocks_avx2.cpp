// The escapers' AVX2 kernel: 32 bytes classified per step by two nibble
// table look-ups, stored whole, the output advanced to the first special
// byte. Only this function is compiled for AVX2 (by its target attribute).
// Its reads past the source run stay inside the run's last page.
#include "core/errors/sanitizer_build.h"
#include "output/escape_table.h"

#ifdef __x86_64__
#include <immintrin.h>

#define QV_AVX2 __attribute__((target("avx2,bmi")))

QV_AVX2 char *escape_blocks_avx2(char *p, const char *bytes, size_t count, size_t *consumed,
                                 const EscapeReplacement *table, const EscapeNibbles &nibbles) {
  const __m256i lo_table = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(nibbles.lo)));
  const __m256i hi_table = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(nibbles.hi)));
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  while (i < count) {
    const size_t left = count - i;
    // The bytes short of a block at the end: one load that reads past them
    // inside their page (it cannot fault), the stray bytes masked off.
    // Sanitizer builds leave them to the caller, as the read would be
    // reported.
    if (left < 32 && (QUORVEL_SANITIZED || (reinterpret_cast<uintptr_t>(bytes + i) & 4095) > 4096 - 32)) break;
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i));
    const __m256i lo = _mm256_and_si256(block, low_nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(block, 4), low_nibble);
    const __m256i hits = _mm256_and_si256(_mm256_shuffle_epi8(lo_table, lo), _mm256_shuffle_epi8(hi_table, hi));
    uint32_t special = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, zero)));
    if (left < 32) special &= (1u << left) - 1;
    // The room behind p holds the worst case of the bytes left plus 16: a
    // whole block fits when more than 16 are left, else its first half.
    if (left > 16)
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), block);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm256_castsi256_si128(block));
    if (special == 0) {
      const size_t step = left < 32 ? left : 32;
      i += step;
      p += step;
      continue;
    }
    p = replace_after_plain(p, bytes, &i, static_cast<unsigned>(__builtin_ctz(special)), table);
  }
  *consumed = i;
  return p;
}
#else

char *escape_blocks_avx2(char *p, const char *, size_t, size_t *consumed, const EscapeReplacement *,
                         const EscapeNibbles &) {
  *consumed = 0;
  return p;
}
#endif
