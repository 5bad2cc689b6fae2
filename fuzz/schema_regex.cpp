// Schema regular expressions: compile a pattern and match subjects.
//
// Input: a pattern, a zero byte, then subjects separated by zero bytes.
// The pattern is compiled once; every subject is matched through the
// compiled tree, through the one-call entry point and through a
// continuation chain ending in the end node, and through the whole-value
// matcher of pattern facets (table or backtracker), and the verdicts must
// agree. A pattern that compiles must also be reported as supported.
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "core/regex/schema_regex.h"
#include "core/regex/whole_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;  // long inputs only repeat shorter findings, slowly
  qvfuzz::Input in(data, size);
  std::string rest(in.rest());
  size_t cut = rest.find('\0');
  std::string pattern = rest.substr(0, cut);
  qv::SchemaRegex regex(qv::schema_regex_compile(pattern.c_str()));
  if (regex.compiled() != (qv::rng_regex_supported(pattern.c_str()) == 1)) {
    qvfuzz::fail("compile and support checks disagree", pattern);
  }
  if (!regex.compiled() || cut == std::string::npos) return 0;
  static constexpr qv::SchemaRegexNode kEnd{};
  const qv::SchemaRegexContinuation end_link{&kEnd, nullptr};
  bool out_of_memory = false;
  qv::RegexWholeMatch *facet = qv::regex_whole_compile(pattern.c_str(), &out_of_memory);
  size_t start = cut + 1;
  for (int subjects = 0; subjects < 8 && start <= rest.size(); ++subjects) {
    size_t stop = rest.find('\0', start);
    if (stop == std::string::npos) stop = rest.size();
    std::string subject = rest.substr(start, stop - start);
    int whole = regex.matches(subject.data(), subject.size()) ? 1 : 0;
    if (qv::rng_regex_matches(pattern.c_str(), subject.c_str()) != whole) {
      qvfuzz::fail("one-call and compiled matches disagree", pattern + " / " + subject);
    }
    if ((qv::rre_match(regex.tree(), subject.c_str(), &end_link) != nullptr) != (whole == 1)) {
      qvfuzz::fail("continuation match disagrees", pattern + " / " + subject);
    }
    if (facet != nullptr && qv::regex_whole_matches(facet, subject.data(), subject.size()) != whole) {
      qvfuzz::fail("whole-value matcher disagrees", pattern + " / " + subject);
    }
    const char *prefix_end = qv::rre_match(regex.tree(), subject.c_str(), nullptr);
    if (prefix_end != nullptr && (prefix_end < subject.c_str() || prefix_end > subject.c_str() + subject.size())) {
      qvfuzz::fail("match ends outside the subject", pattern + " / " + subject);
    }
    start = stop + 1;
  }
  qv::regex_whole_free(facet);
  return 0;
}
