// Chooses the byte-search kernels once per process and routes the public
// searches through the chosen family.
//
// The choice is made by a load-time initialiser. A search that runs before
// it (from another library's initialiser, say) makes the same choice first
// through a one-time initialisation shared with the initialiser, so the
// kernels are chosen exactly once whoever gets there first.
#include <pthread.h>

#include "parser/text_search.h"
#include "parser/text_search_selection.h"
#include "parser/wf/wf_chars.h"

std::atomic<TextContainsFn> g_contains_fn{nullptr};
std::atomic<TextFind3Fn> g_find3_fn{nullptr};
std::atomic<TextCountFn> g_count_fn{nullptr};
std::atomic<TextCensusFn> g_census_fn{nullptr};
std::atomic<TextCensusCopyFn> g_census_copy_fn{nullptr};
std::atomic<TextCharsFn> g_chars_fn{nullptr};

namespace {

pthread_once_t g_kernels_once = PTHREAD_ONCE_INIT;

void select_kernels() {
  // The feature test also checks that the operating system saves the
  // vector registers, so AVX2 is only chosen where it is usable.
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2");
  g_contains_fn.store(avx2 ? quorvel_text_contains_avx2 : contains_scalar, std::memory_order_release);
  g_find3_fn.store(avx2 ? quorvel_text_find3_avx2 : find3_scalar, std::memory_order_release);
  g_count_fn.store(avx2 ? quorvel_text_count_char_avx2 : count_scalar, std::memory_order_release);
  g_census_fn.store(avx2 ? quorvel_text_census_avx2 : census_scalar, std::memory_order_release);
  g_census_copy_fn.store(avx2 ? quorvel_text_census_copy_avx2 : census_copy_scalar, std::memory_order_release);
  const bool ssse3 = __builtin_cpu_supports("ssse3");
  g_chars_fn.store(avx2 ? quorvel_text_first_illegal_avx2
                   : ssse3 ? quorvel_text_first_illegal_sse
                           : qv::wf_first_illegal_char,
                   std::memory_order_release);
}

void ensure_kernels() { pthread_once(&g_kernels_once, select_kernels); }

template <typename Fn>
Fn kernel(const std::atomic<Fn> &slot) {
  Fn fn = slot.load(std::memory_order_acquire);
  if (fn) return fn;
  ensure_kernels();
  return slot.load(std::memory_order_acquire);
}

}  // namespace

__attribute__((constructor)) static void quorvel_simd_dispatch_ctor() { ensure_kernels(); }

int quorvel_text_contains(const char *buf, size_t len, char c) { return kernel(g_contains_fn)(buf, len, c); }

ptrdiff_t quorvel_text_find3(const char *buf, size_t len, char a, char b, char c) {
  return kernel(g_find3_fn)(buf, len, a, b, c);
}

void quorvel_text_count3(const char *buf, size_t len, char a, char b, char c, size_t *count_a,
                         size_t *count_b, size_t *count_c) {
  TextCountFn count = kernel(g_count_fn);
  if (count == quorvel_text_count_char_avx2) {
    quorvel_text_count3_avx2(buf, len, a, b, c, count_a, count_b, count_c);
    return;
  }
  *count_a = count(buf, len, a);
  *count_b = count(buf, len, b);
  *count_c = count(buf, len, c);
}

void quorvel_text_census(const char *buf, size_t len, TextCensus *out) { kernel(g_census_fn)(buf, len, out); }

void quorvel_text_census_copy(const char *buf, size_t len, char *copy, TextCensus *out) {
  kernel(g_census_copy_fn)(buf, len, copy, out);
}

size_t quorvel_text_first_illegal_char(const char *buf, size_t len) { return kernel(g_chars_fn)(buf, len); }
