// Byte-search kernels against the runtime's memchr and the standard library
// on 1 MiB of text: a byte that is absent (contains scans everything), a
// three-byte sequence at the very end (find3), and a byte in every 64th
// position (count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "parser/text_search.h"
#include "parser/text_search_kernels.h"

namespace {

// Runs each search kernel over one shared text and reports bytes per second. Every registration
// below pairs a captureless lambda with the processor feature it needs; search checks that
// feature, then calls the lambda through a plain function pointer. All lambdas return size_t, so
// yes-or-no answers, positions and counts fit the same loop.
constexpr size_t kSize = 1 << 20;

// Letters and dashes with '<' every 64 bytes; no '&' and no "-->" except at
// the very end.
std::string_view input() {
  // Built once, on the first call, which search makes before its timed loop.
  static const std::string text = [] {
    std::string s(kSize, 'x');
    // The two dashes of the 12-byte pattern are never adjacent, so a search for "-->" meets many
    // first bytes that lead nowhere.
    for (size_t i = 0; i < kSize; ++i) s[i] = "abcde-fgh-ij"[i % 12];
    // Puts 1,048,576 / 64 = 16,384 '<' in the text, the answer the count runs should give.
    for (size_t i = 0; i < kSize; i += 64) s[i] = '<';
    // The match starts at 1,048,573, so find3 has to cross the whole text.
    s.replace(kSize - 3, 3, "-->");
    return s;
  }();
  return text;
}

enum class Needs { kNothing, kAvx2 };

void search(benchmark::State &state, Needs needs, size_t (*run)(std::string_view)) {
  __builtin_cpu_init();
  // Running an AVX2 kernel on a processor without it would end the process with an illegal
  // instruction; skipping lets the other benchmarks go on.
  if (needs == Needs::kAvx2 && !__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  std::string_view s = input();
  // DoNotOptimize makes the result count as used, so the call cannot be dropped.
  for (auto _ : state) benchmark::DoNotOptimize(run(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

using V = std::string_view;

BENCHMARK_CAPTURE(search, contains_scalar, Needs::kNothing,
                  [](V s) -> size_t { return contains_scalar(s.data(), s.size(), '&'); });
BENCHMARK_CAPTURE(search, contains_avx2, Needs::kAvx2,
                  [](V s) -> size_t { return quorvel_text_contains_avx2(s.data(), s.size(), '&'); });
BENCHMARK_CAPTURE(search, contains_dispatched, Needs::kNothing,
                  [](V s) -> size_t { return quorvel_text_contains(s.data(), s.size(), '&'); });
BENCHMARK_CAPTURE(search, contains_memchr, Needs::kNothing,
                  [](V s) -> size_t { return std::memchr(s.data(), '&', s.size()) != nullptr; });

BENCHMARK_CAPTURE(search, find3_scalar, Needs::kNothing,
                  [](V s) -> size_t { return find3_scalar(s.data(), s.size(), '-', '-', '>'); });
BENCHMARK_CAPTURE(search, find3_avx2, Needs::kAvx2,
                  [](V s) -> size_t { return quorvel_text_find3_avx2(s.data(), s.size(), '-', '-', '>'); });
BENCHMARK_CAPTURE(search, find3_dispatched, Needs::kNothing,
                  [](V s) -> size_t { return quorvel_text_find3(s.data(), s.size(), '-', '-', '>'); });
BENCHMARK_CAPTURE(search, find3_string_view_find, Needs::kNothing, [](V s) -> size_t { return s.find("-->"); });

BENCHMARK_CAPTURE(search, count_scalar, Needs::kNothing,
                  [](V s) -> size_t { return count_scalar(s.data(), s.size(), '<'); });
BENCHMARK_CAPTURE(search, count_avx2, Needs::kAvx2,
                  [](V s) -> size_t { return quorvel_text_count_char_avx2(s.data(), s.size(), '<'); });
BENCHMARK_CAPTURE(search, count_std_count, Needs::kNothing,
                  [](V s) -> size_t { return static_cast<size_t>(std::count(s.begin(), s.end(), '<')); });
// One call counts three characters. The text has no quotes, so the sum is again 16,384.
BENCHMARK_CAPTURE(search, count3_dispatched, Needs::kNothing, [](V s) -> size_t {
  size_t lt = 0, dq = 0, sq = 0;
  quorvel_text_count3(s.data(), s.size(), '<', '"', '\'', &lt, &dq, &sq);
  return lt + dq + sq;
});

}  // namespace

BENCHMARK_MAIN();
