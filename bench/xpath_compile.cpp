// Compiling XPath expressions: parsing a text, and compiling one that the
// shared expression cache already holds (a parse plus a cache hit that
// keeps the first tree), with libxml2's compile as the peer figure.
#include <benchmark/benchmark.h>

#include "quorvel.h"
#include "xpath/front/ast.h"
#include "xpath/front/parse_state.h"

#ifdef QUORVEL_HAVE_LIBXML2
#include <libxml/xpath.h>
#endif

namespace {

const char *const kExpressions[] = {
    "//book[@year > 2000 and contains(title, 'XML')]/author[1]",
    "count(/library/shelf/book[price < 20]) + sum(//book/price) div 2",
    "for $b in //book where $b/@year > 2000 order by $b/title return string($b/title)",
};

}  // namespace

static void BM_XPathParse(benchmark::State &state) {
  const char *text = kExpressions[state.range(0)];
  size_t length = std::char_traits<char>::length(text);
  for (auto _ : state) {
    XPathAstNode *tree = xpath_parse_text(text, length, nullptr, 0, nullptr);
    benchmark::DoNotOptimize(tree);
    ast_node_free(tree);
  }
}
BENCHMARK(BM_XPathParse)->DenseRange(0, 2);

static void BM_XPathCompileCached(benchmark::State &state) {
  const char *text = kExpressions[state.range(0)];
  QuorvelXPathCompiled *keep = quorvel_xpath_compile(text);
  for (auto _ : state) {
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text);
    benchmark::DoNotOptimize(compiled);
    quorvel_xpath_compiled_free(compiled);
  }
  quorvel_xpath_compiled_free(keep);
}
BENCHMARK(BM_XPathCompileCached)->DenseRange(0, 2);

#ifdef QUORVEL_HAVE_LIBXML2
// libxml2 reads XPath 1.0 only: the first two expressions.
static void BM_Libxml2XPathCompile(benchmark::State &state) {
  const xmlChar *text = reinterpret_cast<const xmlChar *>(kExpressions[state.range(0)]);
  for (auto _ : state) {
    xmlXPathCompExprPtr compiled = xmlXPathCompile(text);
    benchmark::DoNotOptimize(compiled);
    xmlXPathFreeCompExpr(compiled);
  }
}
BENCHMARK(BM_Libxml2XPathCompile)->DenseRange(0, 1);
#endif

BENCHMARK_MAIN();
