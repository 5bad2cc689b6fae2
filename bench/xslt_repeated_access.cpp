// Loops that reach one item again and again, whose cost should grow
// linearly with the number of items n (100 to 1600): a variable's item by
// a position held in another variable (`$ps[$i]`), the accumulating
// parameter of xsl:iterate (`$acc, x`), the nearest preceding sibling of
// each item (`preceding-sibling::p[1]`), and the n-th child by a position
// passed down a recursive template, as the ISO Schematron skeleton's
// abstract-pattern expansion reads its parameters (`//g[@id = $g]/p[$i]`).
// Rows: this library's warm run of each family (Complexity reports the
// fitted growth), and Saxon-HE's warm run of the same stylesheet and
// source when it is installed (the last of five runs, as the row's time).
#include <benchmark/benchmark.h>

#include <string>

#include "quorvel.h"
#include "saxon_times.h"

namespace {

constexpr const char *kHead = "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";

const char *const kFamilies[] = {
    // 0: a variable's items by position
    "<xsl:template match=\"/\"><xsl:variable name=\"ps\" select=\"//p\"/><out>"
    "<xsl:for-each select=\"1 to count($ps)\"><xsl:variable name=\"i\" select=\".\"/>"
    "<xsl:value-of select=\"$ps[$i]/@n\"/></xsl:for-each></out></xsl:template>",
    // 1: an accumulating xsl:iterate
    "<xsl:template match=\"/\"><out><xsl:iterate select=\"//p\"><xsl:param name=\"acc\" select=\"()\"/>"
    "<xsl:on-completion><xsl:value-of select=\"count($acc), $acc[last()]\"/></xsl:on-completion>"
    "<xsl:next-iteration><xsl:with-param name=\"acc\" select=\"$acc, string(@n)\"/></xsl:next-iteration>"
    "</xsl:iterate></out></xsl:template>",
    // 2: the nearest preceding sibling
    "<xsl:template match=\"/\"><out><xsl:for-each select=\"//p\">"
    "<xsl:value-of select=\"preceding-sibling::p[1]/@n\"/></xsl:for-each></out></xsl:template>",
    // 3: the n-th child, position passed down a recursive template
    "<xsl:template match=\"/\"><out><xsl:call-template name=\"next\"><xsl:with-param name=\"i\" select=\"1\"/>"
    "</xsl:call-template></out></xsl:template><xsl:template name=\"next\"><xsl:param name=\"i\"/>"
    "<xsl:if test=\"//g[@id = 'g']/p[$i]\"><xsl:value-of select=\"//g[@id = 'g']/p[$i]/@n\"/>"
    "<xsl:call-template name=\"next\"><xsl:with-param name=\"i\" select=\"$i + 1\"/></xsl:call-template>"
    "</xsl:if></xsl:template>",
};

std::string sheet(int family) { return std::string(kHead) + kFamilies[family] + "</xsl:stylesheet>"; }

std::string source(int n) {
  std::string text = "<d><g id=\"g\">";
  for (int i = 0; i < n; ++i) text += "<p n=\"" + std::to_string(i) + "\"/><q/>";
  return text + "</g></d>";
}

void BM_QuorvelRepeatedAccess(benchmark::State &state) {
  const std::string text = sheet(static_cast<int>(state.range(0)));
  const std::string input = source(static_cast<int>(state.range(1)));
  QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
  QuorvelDocument *doc = quorvel_parse_string(input.data(), input.size(), nullptr);
  if (!xslt || !doc) state.SkipWithError("the stylesheet or its document did not load");
  for (auto _ : state) {
    if (!xslt || !doc) break;
    char *out = quorvel_xslt_apply_string(xslt, doc);
    if (!out) {
      state.SkipWithError("the run failed");
      break;
    }
    quorvel_free_string(out);
  }
  quorvel_document_free(doc);
  quorvel_xslt_free(xslt);
  state.SetComplexityN(state.range(1));
}

void BM_SaxonRepeatedAccess(benchmark::State &state) {
  if (!qvbench::saxon_installed()) {
    state.SkipWithError("Saxon-HE is not installed");
    return;
  }
  const std::string text = sheet(static_cast<int>(state.range(0)));
  const std::string input = source(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    const qvbench::SaxonTimes times = qvbench::saxon_times(text, input);
    if (times.run_warm < 0) {
      state.SkipWithError("Saxon-HE did not report its times");
      break;
    }
    state.SetIterationTime(times.run_warm / 1000.0);
  }
}

#define REPEATED_SIZES(family)                                                                                  \
  ->Args({family, 100})->Args({family, 200})->Args({family, 400})->Args({family, 800})->Args({family, 1600}) \
      ->Unit(benchmark::kMillisecond)

BENCHMARK(BM_QuorvelRepeatedAccess) REPEATED_SIZES(0)->Complexity(benchmark::oN);
BENCHMARK(BM_QuorvelRepeatedAccess) REPEATED_SIZES(1)->Complexity(benchmark::oN);
BENCHMARK(BM_QuorvelRepeatedAccess) REPEATED_SIZES(2)->Complexity(benchmark::oN);
BENCHMARK(BM_QuorvelRepeatedAccess) REPEATED_SIZES(3)->Complexity(benchmark::oN);
BENCHMARK(BM_SaxonRepeatedAccess) REPEATED_SIZES(0)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SaxonRepeatedAccess) REPEATED_SIZES(1)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SaxonRepeatedAccess) REPEATED_SIZES(2)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SaxonRepeatedAccess) REPEATED_SIZES(3)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
