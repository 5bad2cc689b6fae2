// RELAX NG validation of the 12 MB XMark document against a grammar for
// XMark kept beside this file, for quorvel_rng_validate beside libxml2's
// xmlRelaxNGValidateDoc in the same run. Each grammar is read once and the
// document parsed once by each library; neither is timed. Two grammars: one
// that checks structure and attributes (bench/xmark.rng), and one in which
// `data` patterns check every text of text-only elements
// (bench/xmark-data.rng).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/relaxng.h>
#endif

namespace {

const char *const kGrammars[] = {"xmark.rng", "xmark-data.rng"};

std::string grammar_path(int which) { return std::string(QUORVEL_BENCH_DIR) + "/" + kGrammars[which]; }

const std::string &document_text() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

void quorvel_validate(benchmark::State &state) {
  const std::string &text = document_text();
  int status = 0;
  QuorvelRng *rng = quorvel_rng_parse_file(grammar_path(static_cast<int>(state.range(0))).c_str(), &status);
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (rng == nullptr || doc == nullptr) {
    state.SkipWithError(rng == nullptr ? quorvel_last_error() : "document did not parse");
  } else if (quorvel_rng_validate(rng, doc) != 1) {
    state.SkipWithError(quorvel_rng_error(rng) != nullptr ? quorvel_rng_error(rng) : "document not valid");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(quorvel_rng_validate(rng, doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  }
  quorvel_document_free(doc);
  quorvel_rng_free(rng);
}

#if QUORVEL_HAVE_LIBXML2
void quiet(void *, const char *, ...) {}

void libxml2_validate(benchmark::State &state) {
  const std::string &text = document_text();
  xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewParserCtxt(grammar_path(static_cast<int>(state.range(0))).c_str());
  xmlRelaxNGPtr grammar = xmlRelaxNGParse(parser);
  xmlRelaxNGValidCtxtPtr context = grammar != nullptr ? xmlRelaxNGNewValidCtxt(grammar) : nullptr;
  if (context != nullptr) xmlRelaxNGSetValidErrors(context, quiet, quiet, nullptr);
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  if (context == nullptr || doc == nullptr) {
    state.SkipWithError("grammar or document not read");
  } else if (xmlRelaxNGValidateDoc(context, doc) != 0) {
    state.SkipWithError("document not valid for libxml2");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(xmlRelaxNGValidateDoc(context, doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  }
  xmlFreeDoc(doc);
  if (context != nullptr) xmlRelaxNGFreeValidCtxt(context);
  if (grammar != nullptr) xmlRelaxNGFree(grammar);
  xmlRelaxNGFreeParserCtxt(parser);
}
#endif

}  // namespace

BENCHMARK(quorvel_validate)->Arg(0)->Arg(1)->ArgName("data")->Unit(benchmark::kMillisecond);
#if QUORVEL_HAVE_LIBXML2
BENCHMARK(libxml2_validate)->Arg(0)->Arg(1)->ArgName("data")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
