// Node-set operations in the shape of a tree-view stylesheet: every element
// of a generated tree (2,000 and 8,000 elements, nested up to eight deep) asks
// whether it is one of $all = //node, through the union idiom of XSLT 1.0
// (count(. | $all) = count($all)) beside libxslt in the same run, and
// through intersect, is and << in a 2.0 stylesheet (no 2.0 peer is linked
// here). Before timing, each output must mark every element. A cost that
// grows with the size of $all per element shows as a fourfold time per
// element from the smaller tree to the larger.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/libxslt_run.h"
#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

#include <map>

constexpr char kUnion[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:variable name=\"all\" select=\"//node\"/>"
    "<xsl:template match=\"/\"><r><xsl:apply-templates select=\"//node\"/></r></xsl:template>"
    "<xsl:template match=\"node\"><xsl:if test=\"count(. | $all) = count($all)\"><i/></xsl:if></xsl:template>"
    "</xsl:stylesheet>";

constexpr char kIntersect[] =
    "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:variable name=\"all\" select=\"//node\"/>"
    "<xsl:template match=\"/\"><r><xsl:apply-templates select=\"//node\"/></r></xsl:template>"
    "<xsl:template match=\"node\"><xsl:variable name=\"me\" select=\".\"/>"
    "<xsl:if test=\"exists(. intersect $all) and not(. except $all) and $me is . and not(. &lt;&lt; $me)\">"
    "<i/></xsl:if></xsl:template></xsl:stylesheet>";

// A tree of `elements` <node> elements: each has up to four children, by a
// fixed pseudo-random sequence, breadth first, no deeper than eight.
std::string tree_text(int elements) {
  std::string out = "<doc>";
  unsigned seed = 7;
  int made = 0;
  // Iterative: a stack of open elements and the children each still owes.
  int owed[9] = {};
  int depth = 0;
  owed[0] = elements;
  while (made < elements) {
    if (owed[depth] == 0 || depth == 8) {
      if (depth == 0) break;
      out += "</node>";
      --depth;
      continue;
    }
    --owed[depth];
    ++made;
    out += "<node id=\"n" + std::to_string(made) + "\">";
    seed = seed * 1103515245u + 12345u;
    owed[++depth] = static_cast<int>((seed >> 16) % 5);
  }
  while (depth-- > 0) out += "</node>";
  return out + "</doc>";
}

const std::string &source_text(int elements) {
  static std::map<int, std::string> texts;
  std::string &text = texts[elements];
  if (text.empty()) text = tree_text(elements);
  return text;
}

bool marks_every_element(const char *output, int elements) {
  if (output == nullptr) return false;
  size_t n = 0;
  for (const char *p = output; (p = std::strstr(p, "<i/>")) != nullptr; ++p) ++n;
  return n == static_cast<size_t>(elements);
}

void run_quorvel(benchmark::State &state, const char *sheet, size_t length) {
  const int elements = static_cast<int>(state.range(0));
  const std::string &text = source_text(elements);
  QuorvelXslt *xslt = quorvel_xslt_parse(sheet, length);
  QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
  char *check = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
  const bool ok = marks_every_element(check, elements);
  quorvel_free_string(check);
  if (!ok) state.SkipWithError("the output does not mark every element");
  for (auto _ : state) {
    if (!ok) break;
    QuorvelDocument *result = quorvel_xslt_apply(xslt, source);
    benchmark::DoNotOptimize(result);
    quorvel_document_free(result);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
}

void BM_QuorvelUnionIdiom(benchmark::State &state) { run_quorvel(state, kUnion, sizeof kUnion - 1); }
BENCHMARK(BM_QuorvelUnionIdiom)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_QuorvelIntersectIsPrecedes(benchmark::State &state) {
  run_quorvel(state, kIntersect, sizeof kIntersect - 1);
}
BENCHMARK(BM_QuorvelIntersectIsPrecedes)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_LIBXSLT
void BM_LibxsltUnionIdiom(benchmark::State &state) {
  const int elements = static_cast<int>(state.range(0));
  qvbench::run_libxslt(state, kUnion, sizeof kUnion - 1, "union.xsl", source_text(elements), "tree.xml",
                       [elements](const char *out) { return marks_every_element(out, elements); },
                       "libxslt's output does not mark every element");
}
BENCHMARK(BM_LibxsltUnionIdiom)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
