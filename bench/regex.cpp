// Regular expressions: whole values tested against typical pattern facets
// by the schema automaton, by the XPath search anchored at both ends (its
// automaton, and backtracking alone), and by libxml2's xmlRegexpExec in the
// same run; and the
// XPath search walking every match of a 1 MB text (no peer here: libxml2's
// expressions only test whole values).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/regex/capture_regex.h"
#include "core/regex/schema_regex.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/xmlregexp.h>
#endif

namespace {

const char *const kPatterns[] = {
    "[A-Z]{2}\\d{4}",
    "\\p{L}+( \\p{L}+)*",
    "[a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,4}",
    "(\\d{1,3}\\.){3}\\d{1,3}",
};

// Values that match and values that fail late, in equal parts.
const std::vector<std::string> &values(int which) {
  static std::vector<std::string> sets[4];
  std::vector<std::string> &set = sets[which];
  if (!set.empty()) return set;
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(1000 + i);
    switch (which) {
      case 0: set.push_back(i % 2 ? "AB" + n : "AB" + n + "x"); break;
      case 1: set.push_back(i % 2 ? "Gr\xC3\xBC\xC3\x9F Gott und Welt" : "Gr\xC3\xBC\xC3\x9F Gott und Welt 1"); break;
      case 2: set.push_back(i % 2 ? "user." + n + "@example.org" : "user." + n + "@example.organisation"); break;
      default: set.push_back(i % 2 ? "192.168.0." + n.substr(1) : "192.168.0.1." + n); break;
    }
  }
  return set;
}

void schema_automaton(benchmark::State &state) {
  const int which = static_cast<int>(state.range(0));
  qv::SchemaRegex regex;
  if (!regex.compile(kPatterns[which])) return state.SkipWithError("pattern did not compile");
  int64_t matched = 0;
  for (auto _ : state)
    for (const std::string &v : values(which)) matched += regex.matches(v.data(), v.size());
  benchmark::DoNotOptimize(matched);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values(which).size()));
}
BENCHMARK(schema_automaton)->DenseRange(0, 3);

// The search a verdict takes (the automaton), or backtracking alone.
void xpath_anchored(benchmark::State &state, bool backtracking) {
  const int which = static_cast<int>(state.range(0));
  qv::CaptureRegex regex;
  const std::string pattern = std::string("^(?:") + kPatterns[which] + ")$";
  if (regex.compile(pattern.c_str(), "") != qv::RegexCompileStatus::kOk)
    return state.SkipWithError("pattern did not compile");
  int64_t matched = 0;
  for (auto _ : state)
    for (const std::string &v : values(which))
      matched += (backtracking ? regex.backtrack(v.data(), v.size(), 0, nullptr)
                               : regex.search(v.data(), v.size(), 0, nullptr)) == qv::RegexSearchStatus::kFound;
  benchmark::DoNotOptimize(matched);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values(which).size()));
}
void xpath_search_anchored(benchmark::State &state) { xpath_anchored(state, false); }
void xpath_backtrack_anchored(benchmark::State &state) { xpath_anchored(state, true); }
BENCHMARK(xpath_search_anchored)->DenseRange(0, 3);
BENCHMARK(xpath_backtrack_anchored)->DenseRange(0, 3);

#if QUORVEL_HAVE_LIBXML2
void libxml2_regexp(benchmark::State &state) {
  const int which = static_cast<int>(state.range(0));
  xmlRegexpPtr regex = xmlRegexpCompile(reinterpret_cast<const xmlChar *>(kPatterns[which]));
  if (regex == nullptr) return state.SkipWithError("pattern did not compile");
  int64_t matched = 0;
  for (auto _ : state)
    for (const std::string &v : values(which))
      matched += xmlRegexpExec(regex, reinterpret_cast<const xmlChar *>(v.c_str())) == 1;
  benchmark::DoNotOptimize(matched);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values(which).size()));
  xmlRegFreeRegexp(regex);
}
BENCHMARK(libxml2_regexp)->DenseRange(0, 3);
#endif

// Every match of `\w+ing\b`-like and white-space patterns over 1 MB of
// words, as replace and tokenize walk them.
void xpath_search_all(benchmark::State &state) {
  static const char *const kSearches[] = {"\\s+", "\\w+ing", "(\\w)\\1"};
  std::string text;
  const char *const words[] = {"reading ", "the ", "morning ", "paper\n", "kettle ", "boiling\t"};
  for (size_t i = 0; text.size() < (1u << 20); ++i) text += words[i % 6];
  qv::CaptureRegex regex;
  if (regex.compile(kSearches[state.range(0)], "") != qv::RegexCompileStatus::kOk)
    return state.SkipWithError("pattern did not compile");
  std::vector<qv::RegexSpan> spans(regex.groups() + 1);
  int64_t found = 0;
  for (auto _ : state) {
    size_t at = 0;
    while (regex.search(text.data(), text.size(), at, spans.data()) == qv::RegexSearchStatus::kFound) {
      ++found;
      at = static_cast<size_t>(spans[0].end);
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(xpath_search_all)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
