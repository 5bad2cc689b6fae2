// The byte-search kernels the parsers choose at run time, against each
// other: the portable family and, where the processor has them, the AVX2
// family and the SSSE3 and AVX2 character checks must give the same answer
// on any bytes, and the copying census must copy them exactly.
//
// Input: three needle bytes, then the text. The text is placed at the end
// of an exact-size heap copy, so the sanitizers see any read past it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "parser/text_search.h"
#include "parser/text_search_kernels.h"
#include "parser/wf/wf_chars.h"

namespace {

void check_census_copy(TextCensusCopyFn census_copy, const char *text, size_t len, const TextCensus &expected) {
  std::vector<char> copy(len + 1, '\x7F');
  TextCensus census{};
  census_copy(text, len, copy.data(), &census);
  if (census != expected) qvfuzz::fail("copying census differs from the census");
  if ((len && std::memcmp(copy.data(), text, len) != 0) || copy[len] != '\x7F')
    qvfuzz::fail("copying census: the copy differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const char a = static_cast<char>(in.byte()), b = static_cast<char>(in.byte()), c = static_cast<char>(in.byte());
  const std::string_view rest = in.rest();
  const std::vector<char> bytes(rest.begin(), rest.end());
  const char *text = bytes.data();
  const size_t len = bytes.size();
  if (len == 0) return 0;

  TextCensus census{};
  census_scalar(text, len, &census);
  check_census_copy(census_copy_scalar, text, len, census);
  const size_t illegal = qv::wf_first_illegal_char(text, len);

  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3") && quorvel_text_first_illegal_sse(text, len) != illegal)
    qvfuzz::fail("SSSE3 character check differs");
  if (!__builtin_cpu_supports("avx2")) return 0;
  if (quorvel_text_first_illegal_avx2(text, len) != illegal) qvfuzz::fail("AVX2 character check differs");
  if (quorvel_text_contains_avx2(text, len, a) != contains_scalar(text, len, a)) qvfuzz::fail("contains differs");
  if (quorvel_text_find3_avx2(text, len, a, b, c) != find3_scalar(text, len, a, b, c)) qvfuzz::fail("find3 differs");
  if (quorvel_text_count_char_avx2(text, len, b) != count_scalar(text, len, b)) qvfuzz::fail("count differs");
  size_t counts[3];
  quorvel_text_count3_avx2(text, len, a, b, c, &counts[0], &counts[1], &counts[2]);
  if (counts[0] != count_scalar(text, len, a) || counts[1] != count_scalar(text, len, b) ||
      counts[2] != count_scalar(text, len, c))
    qvfuzz::fail("count3 differs");
  TextCensus vector_census{};
  quorvel_text_census_avx2(text, len, &vector_census);
  if (vector_census != census) qvfuzz::fail("AVX2 census differs");
  check_census_copy(quorvel_text_census_copy_avx2, text, len, census);
  return 0;
}
