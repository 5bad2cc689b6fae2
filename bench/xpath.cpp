// XPath on the 12 MB XMark document: the first evaluation of an expression
// (parsing and compiling to bytecode included) and its repeated evaluation
// (parsed and compiled once, the cached program run on the virtual machine,
// whose kernels use the document's element index from the second request
// on), beside libxml2 (xmlXPathEvalExpression, and a compiled expression
// for the repeats) and pugixml (xpath_query) in the same run. Each library parses
// the document once, outside the timed loops. The counter "items" is the
// size of the node set, or the number, that each library answers.
//
// "Fresh" runs evaluate each expression once on a document parsed just
// before (the parse outside the timing): what the first query of a new
// document costs, with the document-order table and the element index still
// to be made, beside pugixml's evaluation on its freshly parsed tree. They
// use the 1 MB document.
//
// "Nth" runs time the first, second and third query of a sequence on a
// freshly parsed 1 MB document (the parse and the earlier queries of the
// sequence untimed): a document keeps what its queries built (the
// document-order table, the element index), so a later query may pay for
// what an earlier one did not. pugixml keeps nothing between queries; it
// runs the same sequence on its own fresh tree. "Pair" runs do the same for
// pairs of queries that ask for different names.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#endif

namespace {

const char *const kExpressions[] = {
    "count(//item)",
    "//item[@id='item2001']/name",
    "//person[profile/@income > 50000]/name",
    "//keyword/ancestor::listitem",
    "sum(//closed_auction/price)",
};
constexpr int kExpressionCount = sizeof kExpressions / sizeof kExpressions[0];

const std::string &corpus() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

bool start(benchmark::State &state) {
  state.SetLabel(kExpressions[state.range(0)]);
  if (corpus().empty()) {
    state.SkipWithError("corpus not found");
    return false;
  }
  return true;
}

// --- quorvel ---------------------------------------------------------------

QuorvelDocument *quorvel_doc() {
  static QuorvelDocument *doc = quorvel_parse_string(corpus().data(), corpus().size(), nullptr);
  return doc;
}

double quorvel_size(const QuorvelXPathResult *r) {
  if (quorvel_xpath_result_type(r) == QUORVEL_XPATH_NODESET) return static_cast<double>(quorvel_xpath_result_count(r));
  return quorvel_xpath_result_number(r);
}

void BM_QuorvelFirst(benchmark::State &state) {
  if (!start(state) || !quorvel_doc()) return;
  const char *text = kExpressions[state.range(0)];
  double items = 0;
  for (auto _ : state) {
    // A fresh compilation parses the text again, whatever the cache holds.
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text);
    QuorvelXPathResult *r = quorvel_xpath_compiled_eval(compiled, quorvel_doc(), nullptr);
    if (!r) {
      state.SkipWithError(quorvel_document_last_error(quorvel_doc()));
      quorvel_xpath_compiled_free(compiled);
      return;
    }
    items = quorvel_size(r);
    quorvel_xpath_result_free(r);
    quorvel_xpath_compiled_free(compiled);
  }
  state.counters["items"] = items;
}
BENCHMARK(BM_QuorvelFirst)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);

void BM_QuorvelRepeated(benchmark::State &state) {
  if (!start(state) || !quorvel_doc()) return;
  const char *text = kExpressions[state.range(0)];
  quorvel_xpath_result_free(quorvel_xpath_eval(quorvel_doc(), nullptr, text));
  double items = 0;
  for (auto _ : state) {
    QuorvelXPathResult *r = quorvel_xpath_eval(quorvel_doc(), nullptr, text);
    if (!r) {
      state.SkipWithError(quorvel_document_last_error(quorvel_doc()));
      return;
    }
    items = quorvel_size(r);
    quorvel_xpath_result_free(r);
  }
  state.counters["items"] = items;
}
BENCHMARK(BM_QuorvelRepeated)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);

const std::string &small_corpus() {
  static const std::string text = qvbench::load_corpus("xmark-1mb.xml");
  return text;
}

// Evaluates `text` on a freshly parsed 1 MB document after the `earlier`
// queries, timing only that evaluation.
void quorvel_fresh(benchmark::State &state, const char *const *earlier, int earlier_count, const char *text) {
  double items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QuorvelDocument *doc = quorvel_parse_string(small_corpus().data(), small_corpus().size(), nullptr);
    for (int i = 0; i < earlier_count; ++i) quorvel_xpath_result_free(quorvel_xpath_eval(doc, nullptr, earlier[i]));
    state.ResumeTiming();
    QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, text);
    state.PauseTiming();
    if (!r) {
      state.SkipWithError("evaluation failed");
      quorvel_document_free(doc);
      return;
    }
    items = quorvel_size(r);
    quorvel_xpath_result_free(r);
    quorvel_document_free(doc);
    state.ResumeTiming();
  }
  state.counters["items"] = items;
}

bool start_fresh(benchmark::State &state, const std::string &label) {
  state.SetLabel(label);
  if (small_corpus().empty()) {
    state.SkipWithError("corpus not found");
    return false;
  }
  return true;
}

void BM_QuorvelFresh(benchmark::State &state) {
  if (start_fresh(state, kExpressions[state.range(0)])) quorvel_fresh(state, nullptr, 0, kExpressions[state.range(0)]);
}
BENCHMARK(BM_QuorvelFresh)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);

const char *const kSequence[] = {"//item/name", "count(//person)", "sum(//closed_auction/price)"};

bool start_nth(benchmark::State &state) {
  int nth = static_cast<int>(state.range(0));
  return start_fresh(state, std::string("query ") + std::to_string(nth + 1) + ": " + kSequence[nth]);
}

void BM_QuorvelFreshNth(benchmark::State &state) {
  int nth = static_cast<int>(state.range(0));
  if (start_nth(state)) quorvel_fresh(state, kSequence, nth, kSequence[nth]);
}
BENCHMARK(BM_QuorvelFreshNth)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Pairs of queries on a fresh document: the second of a pair asks for names
// the first did not, so it pays for whatever the document still has to
// make for them.
const char *const kPairs[][2] = {
    {"//item/name", "count(//person)"},
    {"//person", "//item"},
    {"//keyword", "//listitem/text"},
    {"//keyword/ancestor::listitem", "//item/name"},
    {"count(//item)", "//person[profile/@income > 50000]/name"},
};
constexpr int kPairCount = sizeof kPairs / sizeof kPairs[0];

// range(0): the pair; range(1): 0 times the first query, 1 the second.
bool start_pair(benchmark::State &state) {
  const char *const *pair = kPairs[state.range(0)];
  return start_fresh(state, std::string(state.range(1) ? "second: " : "first: ") + pair[state.range(1)] +
                                (state.range(1) ? std::string(" after ") + pair[0] : std::string()));
}

void pair_args(benchmark::internal::Benchmark *b) {
  for (int pair = 0; pair < kPairCount; ++pair)
    for (int nth = 0; nth < 2; ++nth) b->Args({pair, nth});
}

void BM_QuorvelFreshPair(benchmark::State &state) {
  const char *const *pair = kPairs[state.range(0)];
  if (start_pair(state)) quorvel_fresh(state, pair, static_cast<int>(state.range(1)), pair[state.range(1)]);
}
BENCHMARK(BM_QuorvelFreshPair)->Apply(pair_args)->Unit(benchmark::kMillisecond);

// --- libxml2 ---------------------------------------------------------------

#if QUORVEL_HAVE_LIBXML2
xmlDocPtr libxml2_doc() {
  static xmlDocPtr doc = xmlReadMemory(corpus().data(), static_cast<int>(corpus().size()), "xmark.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_HUGE);
  return doc;
}

double libxml2_size(const xmlXPathObject *r) {
  if (r->type == XPATH_NODESET) return r->nodesetval ? r->nodesetval->nodeNr : 0;
  return r->floatval;
}

void BM_Libxml2First(benchmark::State &state) {
  if (!start(state) || !libxml2_doc()) return;
  const auto *text = reinterpret_cast<const xmlChar *>(kExpressions[state.range(0)]);
  xmlXPathContextPtr ctx = xmlXPathNewContext(libxml2_doc());
  double items = 0;
  for (auto _ : state) {
    xmlXPathObjectPtr r = xmlXPathEvalExpression(text, ctx);
    if (!r) {
      state.SkipWithError("evaluation failed");
      break;
    }
    items = libxml2_size(r);
    xmlXPathFreeObject(r);
  }
  xmlXPathFreeContext(ctx);
  state.counters["items"] = items;
}
BENCHMARK(BM_Libxml2First)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);

void BM_Libxml2Repeated(benchmark::State &state) {
  if (!start(state) || !libxml2_doc()) return;
  const auto *text = reinterpret_cast<const xmlChar *>(kExpressions[state.range(0)]);
  xmlXPathContextPtr ctx = xmlXPathNewContext(libxml2_doc());
  xmlXPathCompExprPtr compiled = xmlXPathCompile(text);
  double items = 0;
  for (auto _ : state) {
    xmlXPathObjectPtr r = xmlXPathCompiledEval(compiled, ctx);
    if (!r) {
      state.SkipWithError("evaluation failed");
      break;
    }
    items = libxml2_size(r);
    xmlXPathFreeObject(r);
  }
  xmlXPathFreeCompExpr(compiled);
  xmlXPathFreeContext(ctx);
  state.counters["items"] = items;
}
BENCHMARK(BM_Libxml2Repeated)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);
#endif

// --- pugixml ---------------------------------------------------------------

#if QUORVEL_HAVE_PUGIXML
const pugi::xml_document *pugixml_doc() {
  static pugi::xml_document doc;
  static bool loaded = doc.load_buffer(corpus().data(), corpus().size());
  return loaded ? &doc : nullptr;
}

double pugixml_size(const pugi::xpath_query &query) {
  if (query.return_type() == pugi::xpath_type_node_set)
    return static_cast<double>(query.evaluate_node_set(*pugixml_doc()).size());
  return query.evaluate_number(*pugixml_doc());
}

void BM_PugixmlFirst(benchmark::State &state) {
  if (!start(state) || !pugixml_doc()) return;
  const char *text = kExpressions[state.range(0)];
  double items = 0;
  for (auto _ : state) {
    pugi::xpath_query query(text);
    items = pugixml_size(query);
  }
  state.counters["items"] = items;
}
BENCHMARK(BM_PugixmlFirst)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);

void BM_PugixmlRepeated(benchmark::State &state) {
  if (!start(state) || !pugixml_doc()) return;
  pugi::xpath_query query(kExpressions[state.range(0)]);
  double items = 0;
  for (auto _ : state) items = pugixml_size(query);
  state.counters["items"] = items;
}
BENCHMARK(BM_PugixmlRepeated)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);

double pugixml_answer(const pugi::xpath_query &query, const pugi::xml_document &doc) {
  if (query.return_type() == pugi::xpath_type_node_set) return static_cast<double>(query.evaluate_node_set(doc).size());
  return query.evaluate_number(doc);
}

// As quorvel_fresh, with each query compiled before the timing.
void pugixml_fresh(benchmark::State &state, const char *const *earlier, int earlier_count, const char *text) {
  pugi::xpath_query query(text);
  double items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<pugi::xml_document>();
    doc->load_buffer(small_corpus().data(), small_corpus().size());
    for (int i = 0; i < earlier_count; ++i) pugixml_answer(pugi::xpath_query(earlier[i]), *doc);
    state.ResumeTiming();
    items = pugixml_answer(query, *doc);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
}

void BM_PugixmlFresh(benchmark::State &state) {
  if (start_fresh(state, kExpressions[state.range(0)])) pugixml_fresh(state, nullptr, 0, kExpressions[state.range(0)]);
}
BENCHMARK(BM_PugixmlFresh)->DenseRange(0, kExpressionCount - 1)->Unit(benchmark::kMillisecond);

void BM_PugixmlFreshNth(benchmark::State &state) {
  int nth = static_cast<int>(state.range(0));
  if (start_nth(state)) pugixml_fresh(state, kSequence, nth, kSequence[nth]);
}
BENCHMARK(BM_PugixmlFreshNth)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_PugixmlFreshPair(benchmark::State &state) {
  const char *const *pair = kPairs[state.range(0)];
  if (start_pair(state)) pugixml_fresh(state, pair, static_cast<int>(state.range(1)), pair[state.range(1)]);
}
BENCHMARK(BM_PugixmlFreshPair)->Apply(pair_args)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
