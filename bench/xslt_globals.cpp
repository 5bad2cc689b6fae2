// A stylesheet with N global parameters (N = 10, 100, 400) and one small
// named template, called with a parameter at each element of the 1 MB
// XMark document and reading one global, beside libxslt running the same
// stylesheet in the same run. The time per run should not grow with N.
// Before timing, both results must be the same text.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "bench/xslt_run.h"
#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

const std::string &source_text() {
  // Loaded on the first call, which each benchmark makes before its timed loop, and then shared by
  // the runs for every N.
  static const std::string text = qvbench::load_corpus("xmark-1mb.xml");
  return text;
}

// Builds the sheet for count globals p0 to p(count - 1), each selecting its own index. count must
// be at least 1, because the template reads the last one. With count 10, the element at position
// 1000 prints 1000 + $p9, that is 1009, and the one at 2000 prints 2009; other positions print
// nothing, so the time goes into the calls and not into the output.
std::string globals_stylesheet(int count) {
  std::string text =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output method=\"text\"/>";
  for (int i = 0; i < count; ++i)
    text += "<xsl:param name=\"p" + std::to_string(i) + "\" select=\"" + std::to_string(i) + "\"/>";
  text +=
      "<xsl:template match=\"/\"><xsl:for-each select=\"//*\"><xsl:call-template name=\"visit\">"
      "<xsl:with-param name=\"n\" select=\"position()\"/></xsl:call-template></xsl:for-each></xsl:template>"
      "<xsl:template name=\"visit\"><xsl:param name=\"n\"/><xsl:if test=\"$n mod 1000 = 0\">"
      "<xsl:value-of select=\"$n + $p" +
      std::to_string(count - 1) + "\"/><xsl:text> </xsl:text></xsl:if></xsl:template></xsl:stylesheet>";
  return text;
}

std::string quorvel_result(const std::string &sheet) { return qvbench::quorvel_transform_text(sheet, source_text()); }

void BM_QuorvelGlobals(benchmark::State &state) {
  const std::string &text = source_text();
  std::string sheet = globals_stylesheet(static_cast<int>(state.range(0)));
  QuorvelXslt *xslt = quorvel_xslt_parse(sheet.data(), sheet.size());
  // A null at any step passes down to check, so one test of ok covers a failed sheet, parse or
  // transform.
  QuorvelDocument *source = xslt ? quorvel_parse_string(text.data(), text.size(), nullptr) : nullptr;
  char *check = source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
  // Empty output counts as failure too: it means that no element reached the addition of $n and
  // the global.
  bool ok = check && *check;
  quorvel_free_string(check);
  // There is no early return here, so the frees after the loop run on failure as well.
  if (!ok) state.SkipWithError("the transform failed");
  for (auto _ : state) {
    if (!ok) break;
    // Serializing to text and freeing it are timed with the transform, as in the libxslt loop;
    // parsing the sheet and the source is not.
    char *output = quorvel_xslt_apply_string(xslt, source);
    benchmark::DoNotOptimize(output);
    quorvel_free_string(output);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
}
BENCHMARK(BM_QuorvelGlobals)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_LIBXSLT
void BM_LibxsltGlobals(benchmark::State &state) {
  std::string sheet = globals_stylesheet(static_cast<int>(state.range(0)));
  xmlDocPtr sheet_doc = xmlReadMemory(sheet.data(), static_cast<int>(sheet.size()), "globals.xsl", nullptr, 0);
  xsltStylesheetPtr compiled = sheet_doc ? xsltParseStylesheetDoc(sheet_doc) : nullptr;
  // A compiled stylesheet owns sheet_doc; only when compilation fails does it remain ours to free.
  if (!compiled) xmlFreeDoc(sheet_doc);
  const std::string &text = source_text();
  xmlDocPtr source = xmlReadMemory(text.data(), static_cast<int>(text.size()), "xmark.xml", nullptr, 0);
  bool ok = false;
  if (compiled && source) {
    xmlDocPtr result = xsltApplyStylesheet(compiled, source, nullptr);
    xmlChar *out = nullptr;
    int length = 0;
    // out can stay null even when the call returns 0, if the result is empty, so it is tested
    // before a string is built from it.
    if (result && xsltSaveResultToString(&out, &length, result, compiled) == 0 && out)
      ok = std::string(reinterpret_cast<const char *>(out), static_cast<size_t>(length)) == quorvel_result(sheet);
    xmlFree(out);
    xmlFreeDoc(result);
  }
  if (!ok) state.SkipWithError("libxslt's result differs from ours");
  for (auto _ : state) {
    if (!ok) break;
    xmlDocPtr result = xsltApplyStylesheet(compiled, source, nullptr);
    xmlChar *out = nullptr;
    int length = 0;
    if (result) xsltSaveResultToString(&out, &length, result, compiled);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
    xmlFreeDoc(result);
  }
  xmlFreeDoc(source);
  // This frees sheet_doc as well, so a separate xmlFreeDoc for it would be a double free.
  if (compiled) xsltFreeStylesheet(compiled);
}
BENCHMARK(BM_LibxsltGlobals)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
