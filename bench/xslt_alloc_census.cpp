// Calls of the C allocator per XSLT run: the identity and Muenchian
// grouping stylesheets over the 12 MB XMark document through both public
// entry points (apply to a string over a parsed source, file to file),
// alone and after a whole libxslt run of the same stylesheet in the same
// process. Each row's counters are per run: `calls` (malloc, calloc and
// realloc made during the run, by this library or anything it calls),
// `small` (those under 1 KiB) and `large` (from 256 KiB on). A run whose
// cost depends on what another library freed before it shows here as
// calls: each one is served from whatever glibc's bins then hold. The
// counting replaces the program's malloc family, so the times of these
// rows are not to be compared with other benchmarks'.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "bench/corpus.h"
#include "bench/xslt_sheets.h"
#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
}

namespace {

// The census of the calls made while `counting` is set (the benchmarks
// run on one thread).
struct Census {
  bool counting;
  long calls, small, large;
};
Census g_census{};

void count(size_t size) {
  if (!g_census.counting) return;
  ++g_census.calls;
  g_census.small += size < 1024;
  g_census.large += size >= (size_t{256} << 10);
}

}  // namespace

extern "C" {
void *malloc(size_t size) {
  count(size);
  return __libc_malloc(size);
}
void *calloc(size_t count_, size_t size) {
  count(count_ * size);
  return __libc_calloc(count_, size);
}
void *realloc(void *block, size_t size) {
  count(size);
  return __libc_realloc(block, size);
}
}

namespace {

using qvbench::kIdentity;
using qvbench::kMuenchian;

const std::string &source_text() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}
std::string source_path() { return std::string(QUORVEL_CORPUS_DIR) + "/xmark-12mb.xml"; }

// One whole libxslt run of the stylesheet over the source, or nothing
// when libxslt is not built in.
void libxslt_run(std::string_view sheet_text) {
#ifdef QUORVEL_HAVE_LIBXSLT
  xmlDocPtr sheet_doc = xmlReadMemory(sheet_text.data(), static_cast<int>(sheet_text.size()), "sheet.xsl", nullptr, 0);
  xsltStylesheetPtr sheet = sheet_doc ? xsltParseStylesheetDoc(sheet_doc) : nullptr;
  if (!sheet) {
    xmlFreeDoc(sheet_doc);
    return;
  }
  const std::string &text = source_text();
  xmlDocPtr source = xmlReadMemory(text.data(), static_cast<int>(text.size()), "xmark.xml", nullptr, XML_PARSE_HUGE);
  xmlDocPtr result = source ? xsltApplyStylesheet(sheet, source, nullptr) : nullptr;
  xmlChar *out = nullptr;
  int length = 0;
  if (result) xsltSaveResultToString(&out, &length, result, sheet);
  xmlFree(out);
  xmlFreeDoc(result);
  xmlFreeDoc(source);
  xsltFreeStylesheet(sheet);
#else
  (void)sheet_text;
#endif
}

// One run through the chosen entry point.
void run_once(QuorvelXslt *xslt, QuorvelDocument *source, bool to_file, const std::string &output) {
  if (to_file) {
    benchmark::DoNotOptimize(quorvel_xslt_transform_file(xslt, source_path().c_str(), output.c_str(), nullptr, 0));
  } else {
    char *out = quorvel_xslt_apply_string(xslt, source);
    benchmark::DoNotOptimize(out);
    quorvel_free_string(out);
  }
}

// Runs the stylesheet through one entry point: a first run fills the
// thread's caches uncounted, then every run is counted and the libxslt run
// before it (when asked) is not.
void census(benchmark::State &state, std::string_view sheet_text, bool to_file, bool after_libxslt) {
  const std::string &text = source_text();
  const std::string output = "/tmp/qv-census-" + std::to_string(getpid()) + ".xml";
  QuorvelXslt *xslt = quorvel_xslt_parse(sheet_text.data(), sheet_text.size());
  QuorvelDocument *source = to_file ? nullptr : quorvel_parse_string(text.data(), text.size(), nullptr);
  const bool ready = xslt && (to_file || source);
  if (ready)
    run_once(xslt, source, to_file, output);
  else
    state.SkipWithError("the stylesheet or the source failed");
  g_census = Census{};
  for (auto _ : state) {
    if (!ready) break;
    if (after_libxslt) {
      state.PauseTiming();
      libxslt_run(sheet_text);
      state.ResumeTiming();
    }
    g_census.counting = true;
    run_once(xslt, source, to_file, output);
    g_census.counting = false;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["calls"] = runs > 0 ? static_cast<double>(g_census.calls) / runs : 0;
  state.counters["small"] = runs > 0 ? static_cast<double>(g_census.small) / runs : 0;
  state.counters["large"] = runs > 0 ? static_cast<double>(g_census.large) / runs : 0;
  std::remove(output.c_str());
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
}

void BM_CensusIdentityToString(benchmark::State &state) { census(state, kIdentity, false, false); }
void BM_CensusIdentityToStringAfterLibxslt(benchmark::State &state) { census(state, kIdentity, false, true); }
void BM_CensusIdentityFile(benchmark::State &state) { census(state, kIdentity, true, false); }
void BM_CensusIdentityFileAfterLibxslt(benchmark::State &state) { census(state, kIdentity, true, true); }
void BM_CensusMuenchianToString(benchmark::State &state) { census(state, kMuenchian, false, false); }
void BM_CensusMuenchianToStringAfterLibxslt(benchmark::State &state) { census(state, kMuenchian, false, true); }
void BM_CensusMuenchianFile(benchmark::State &state) { census(state, kMuenchian, true, false); }
void BM_CensusMuenchianFileAfterLibxslt(benchmark::State &state) { census(state, kMuenchian, true, true); }
BENCHMARK(BM_CensusIdentityToString)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CensusIdentityToStringAfterLibxslt)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CensusIdentityFile)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CensusIdentityFileAfterLibxslt)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CensusMuenchianToString)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CensusMuenchianToStringAfterLibxslt)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CensusMuenchianFile)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CensusMuenchianFileAfterLibxslt)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
