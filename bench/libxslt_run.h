// The libxslt side of an XSLT benchmark: the stylesheet and the source
// read once, the output checked once, then each iteration times
// xsltApplyStylesheet alone.
#pragma once

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <string>

#include <benchmark/benchmark.h>

namespace qvbench {

// `output_ok` is asked of libxslt's serialized result before the timing;
// when it says no, the benchmark is skipped with `refusal`.
template <typename Check>
void run_libxslt(benchmark::State &state, const char *sheet_text, size_t sheet_length, const char *sheet_uri,
                 const std::string &source_text, const char *source_uri, Check output_ok, const char *refusal) {
  xmlDocPtr sheet_doc = xmlReadMemory(sheet_text, static_cast<int>(sheet_length), sheet_uri, nullptr, 0);
  xsltStylesheetPtr sheet = sheet_doc ? xsltParseStylesheetDoc(sheet_doc) : nullptr;
  xmlDocPtr source =
      xmlReadMemory(source_text.data(), static_cast<int>(source_text.size()), source_uri, nullptr, 0);
  bool ok = false;
  if (sheet && source) {
    xmlDocPtr result = xsltApplyStylesheet(sheet, source, nullptr);
    xmlChar *out = nullptr;
    int length = 0;
    if (result && xsltSaveResultToString(&out, &length, result, sheet) == 0)
      ok = output_ok(reinterpret_cast<const char *>(out));
    xmlFree(out);
    xmlFreeDoc(result);
  }
  if (!ok) state.SkipWithError(refusal);
  for (auto _ : state) {
    if (!ok) break;
    xmlDocPtr result = xsltApplyStylesheet(sheet, source, nullptr);
    benchmark::DoNotOptimize(result);
    xmlFreeDoc(result);
  }
  xmlFreeDoc(source);
  if (sheet) xsltFreeStylesheet(sheet);
}

}  // namespace qvbench
#endif
