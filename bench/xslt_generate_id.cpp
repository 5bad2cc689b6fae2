// generate-id() over every element of the 1 MB XMark document, each
// element asked for its own identifier and its parent's (a new entry and a
// lookup per element), beside libxslt in the same run. Before timing, both
// outputs must hold one identifier per element and its parent.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "bench/libxslt_run.h"
#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

constexpr char kIds[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/\"><ids><xsl:for-each select=\"//*\"><i p=\"{generate-id(..)}\">"
    "<xsl:value-of select=\"generate-id()\"/></i></xsl:for-each></ids></xsl:template></xsl:stylesheet>";

const std::string &source_text() {
  static const std::string text = qvbench::load_corpus("xmark-1mb.xml");
  return text;
}

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One <i> with an identifier and a parent identifier per source element.
bool has_every_id(const char *output) {
  static const size_t elements = count_of(source_text(), "<") - count_of(source_text(), "</") -
                                 count_of(source_text(), "<?") - count_of(source_text(), "<!");
  if (output == nullptr) return false;
  std::string text = output;
  return elements > 0 && count_of(text, "<i p=") == elements;
}

void BM_QuorvelGenerateId(benchmark::State &state) {
  const std::string &text = source_text();
  QuorvelXslt *xslt = quorvel_xslt_parse(kIds, sizeof kIds - 1);
  QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
  char *check = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
  bool ok = has_every_id(check);
  quorvel_free_string(check);
  if (!ok) state.SkipWithError("the output lacks identifiers");
  for (auto _ : state) {
    if (!ok) break;
    QuorvelDocument *result = quorvel_xslt_apply(xslt, source);
    benchmark::DoNotOptimize(result);
    quorvel_document_free(result);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
}
BENCHMARK(BM_QuorvelGenerateId)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_LIBXSLT
void BM_LibxsltGenerateId(benchmark::State &state) {
  qvbench::run_libxslt(state, kIds, sizeof kIds - 1, "ids.xsl", source_text(), "xmark.xml",
                       [](const char *out) { return has_every_id(out); }, "libxslt's output lacks identifiers");
}
BENCHMARK(BM_LibxsltGenerateId)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
