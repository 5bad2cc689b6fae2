// XQuery on the 12 MB XMark document, each query beside the XPath engine
// doing the same work in the same run: a join through a `let` clause
// against an XPath `for` with the same predicate, a `group by` with
// `order by` against an XPath `for` that only reads each item's grouping
// string, the join again as a filter over a `let`-bound set of auctions,
// and a map from each person's id to the name looked up for every closed
// auction's buyer (against the XPath join that finds the same names), and
// distinct-values over atomized node values, a map of 50,000 integer keys
// merged from single-entry maps, bare loops
// over 50,000 integers, and 100,000 function calls with and without
// declared types, and Saxon-HE's warm runs of the XMark queries. Queries
// and expressions are compiled once, outside the timed loops; the document
// is parsed once. The counter "items" is the number of
// items each answers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "bench/corpus.h"
#include "bench/saxon_times.h"
#include "quorvel.h"

namespace {

struct Pair {
  const char *query;
  const char *xpath;
};

const Pair kPairs[] = {
    {"for $p in /site/people/person let $a := /site/closed_auctions/closed_auction[buyer/@person = $p/@id] "
     "return count($a)",
     "for $p in /site/people/person return count(/site/closed_auctions/closed_auction[buyer/@person = $p/@id])"},
    {"for $i in //item group by $l := string($i/location) order by count($i) descending, $l return count($i)",
     "for $i in //item return string($i/location)"},
    {"let $auctions := /site/closed_auctions/closed_auction for $p in /site/people/person "
     "return count($auctions[buyer/@person = $p/@id])",
     "let $auctions := /site/closed_auctions/closed_auction return for $p in /site/people/person "
     "return count($auctions[buyer/@person = $p/@id])"},
    {"let $m := map:merge(for $p in /site/people/person return map:entry(string($p/@id), string($p/name))) "
     "return count(for $a in /site/closed_auctions/closed_auction return $m(string($a/buyer/@person)))",
     "count(for $a in /site/closed_auctions/closed_auction "
     "return /site/people/person[@id = $a/buyer/@person]/string(name))"},
};
constexpr int kPairCount = sizeof kPairs / sizeof kPairs[0];

QuorvelDocument *document() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  static QuorvelDocument *doc = text.empty() ? nullptr : quorvel_parse_string(text.data(), text.size(), nullptr);
  return doc;
}

template <typename Evaluate>
void run(benchmark::State &state, const char *label, Evaluate evaluate) {
  state.SetLabel(label);
  if (!document()) {
    state.SkipWithError("corpus not found");
    return;
  }
  size_t items = 0;
  for (auto _ : state) {
    QuorvelXPathResult *result = evaluate();
    if (!result) {
      state.SkipWithError("evaluation failed");
      return;
    }
    items = quorvel_xpath_result_count(result);
    quorvel_xpath_result_free(result);
  }
  state.counters["items"] = static_cast<double>(items);
}

// Compiles the query once and times its evaluation.
void run_query(benchmark::State &state, const char *text) {
  QuorvelXQuery *query = quorvel_xquery_parse(text, std::strlen(text));
  run(state, text, [&] { return quorvel_xquery_eval(query, document(), nullptr); });
  quorvel_xquery_free(query);
}

void BM_XQuery(benchmark::State &state) { run_query(state, kPairs[state.range(0)].query); }
BENCHMARK(BM_XQuery)->DenseRange(0, kPairCount - 1)->Unit(benchmark::kMillisecond);

void BM_XPathSameWork(benchmark::State &state) {
  const char *text = kPairs[state.range(0)].xpath;
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text);
  run(state, text, [&] { return quorvel_xpath_compiled_eval(compiled, document(), nullptr); });
  quorvel_xpath_compiled_free(compiled);
}
BENCHMARK(BM_XPathSameWork)->DenseRange(0, kPairCount - 1)->Unit(benchmark::kMillisecond);

// distinct-values over atomized nodes: few distinct values among many
// (the interest categories of XMark Q10), many among many (the keywords),
// and the person references of every bid; the last groups the persons by
// each distinct category as Q10 does.
constexpr const char *kDistinct[] = {
    "distinct-values(/site/people/person/profile/interest/@category)",
    "distinct-values(//keyword)",
    "distinct-values(/site/open_auctions/open_auction/bidder/personref/@person)",
    "for $c in distinct-values(/site/people/person/profile/interest/@category) "
    "return count(/site/people/person[profile/interest/@category = $c])",
};

void BM_XQueryDistinct(benchmark::State &state) { run_query(state, kDistinct[state.range(0)]); }
BENCHMARK(BM_XQueryDistinct)->DenseRange(0, std::size(kDistinct) - 1)->Unit(benchmark::kMillisecond);

// Saxon-HE over the same file in the same run, warm: the median of the last
// five of twenty evaluations in one process (`net.sf.saxon.Query -t
// -repeat:20`, its "Execution time" lines), as the time of one iteration.
// Rows 0-3 are BM_XQuery's queries, rows 4-7 BM_XQueryDistinct's (the first
// three counted, as a long result would be written out).
void BM_SaxonXQuery(benchmark::State &state) {
  if (!qvbench::saxon_installed()) {
    state.SkipWithError("Saxon-HE is not installed");
    return;
  }
  const int64_t row = state.range(0);
  std::string query = row < kPairCount ? kPairs[row].query : kDistinct[row - kPairCount];
  if (row >= kPairCount && row < kPairCount + 3) query = "count(" + query + ")";
  state.SetLabel(query);
  // Saxon-HE 9.9 binds no map prefix of its own.
  query = "declare namespace map = 'http://www.w3.org/2005/xpath-functions/map'; " + query;
  const std::string source = std::string(QUORVEL_CORPUS_DIR) + "/xmark-12mb.xml";
  for (auto _ : state) {
    std::vector<double> times = qvbench::saxon_query_times(query, source, 20, 5);
    if (times.empty()) {
      state.SkipWithError("Saxon-HE did not report its times");
      return;
    }
    std::sort(times.begin(), times.end());
    state.SetIterationTime(times[times.size() / 2] / 1000.0);
  }
}
BENCHMARK(BM_SaxonXQuery)
    ->DenseRange(0, kPairCount + static_cast<int>(std::size(kDistinct)) - 1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A map of 50,000 integer keys built by map:merge of single-entry maps, the
// whole query (the loop, the map:entry calls and the merge).
void BM_XQueryMapMerge50k(benchmark::State &state) {
  run_query(state, "map:size(map:merge(for $i in 1 to 50000 return map:entry($i, $i)))");
}
BENCHMARK(BM_XQueryMapMerge50k)->Unit(benchmark::kMillisecond);

// What every FLWOR pays per item: a range bound to a variable, one value
// returned per binding and the results joined into one sequence.
constexpr const char *kLoops[] = {
    "for $i in 1 to 50000 return $i",
    "for $i at $p in 1 to 50000 return $p",
    "for $i in 1 to 50000 let $j := $i return $j",
    "count(for $i in 1 to 50000 return map:entry($i, $i))",
};

void BM_XQueryLoop50k(benchmark::State &state) { run_query(state, kLoops[state.range(0)]); }
BENCHMARK(BM_XQueryLoop50k)->DenseRange(0, std::size(kLoops) - 1)->Unit(benchmark::kMillisecond);

// What a function call costs in a loop of 100,000: a declared function
// and an inline function, each without and with declared types (the typed
// ones check each argument and result against the type).
constexpr const char *kCalls[] = {
    "declare function local:f($x) { $x + 1 }; sum(for $i in 1 to 100000 return local:f($i))",
    "let $f := function($x) { $x + 1 } return sum(for $i in 1 to 100000 return $f($i))",
    "declare function local:f($x as xs:integer) as xs:integer { $x + 1 }; "
    "sum(for $i in 1 to 100000 return local:f($i))",
    "let $f := function($x as xs:integer) as xs:integer { $x + 1 } return sum(for $i in 1 to 100000 return $f($i))",
};

void BM_XQueryCalls100k(benchmark::State &state) { run_query(state, kCalls[state.range(0)]); }
BENCHMARK(BM_XQueryCalls100k)->DenseRange(0, std::size(kCalls) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
