// The character check with AVX2 registers of 32 bytes. Only this file is
// compiled for AVX2; the dispatcher calls it only on processors that have it.
#include <immintrin.h>

#include <cstdint>

#include "parser/text_search.h"
#include "parser/text_search_kernels.h"
#include "parser/wf/wf_chars.h"

// Every function from here to the end of the region is compiled for
// avx2: g++ takes its target pragma, clang an attribute applied to each
// function declared in the region (it knows no GCC target pragma).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "parser/text_check_simd.h"

namespace {

struct Avx2 {
  using Vec = __m256i;
  static Vec load(const unsigned char *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
  static Vec splat(int byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  // The 16-byte table in both halves (the byte shuffle looks up per half).
  static Vec table(const uint8_t (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
  }
  static Vec lookup(Vec table, Vec index) { return _mm256_shuffle_epi8(table, index); }
  static Vec shift4(Vec v) { return _mm256_srli_epi16(v, 4); }
  static Vec and_(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec or_(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  static Vec xor_(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
  static Vec andnot(Vec a, Vec b) { return _mm256_andnot_si256(a, b); }
  static Vec subs(Vec a, Vec b) { return _mm256_subs_epu8(a, b); }
  static Vec min(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
  static Vec eq(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
  // The register `input` shifted N bytes later, its first N bytes taken
  // from the end of `previous` (across the two halves).
  template <int N>
  static Vec before(Vec input, Vec previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
  }
  static bool any_high_bit(Vec v) { return _mm256_movemask_epi8(v) != 0; }
  static bool any_set(Vec v) { return !_mm256_testz_si256(v, v); }
  // The largest byte that may end a register outside a sequence: a lead
  // of four bytes three from the end, of three two from it, any lead last.
  static Vec incomplete_limits() {
    return _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                            -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                            static_cast<char>(0xC0 - 1));
  }
};

}  // namespace

size_t quorvel_text_first_illegal_avx2(const char *buf, size_t len) {
  return first_illegal_char_blocks<Avx2>(buf, len, qv::wf_first_illegal_char);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
