// A key and a template whose patterns hold "//" (the shape of yelp-xsl's
// match="cache:cache//*"), over generated documents of 10k, 20k and 40k
// elements, compile + parse + apply + serialize, beside libxslt (the engine
// of xsltproc) in the same run. The time should grow linearly with the
// number of elements. Before timing, both outputs must be the same text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "bench/xslt_run.h"
#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

constexpr char kSheet[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:cache=\"urn:x-cache\">"
    "<xsl:output method=\"text\"/>"
    "<xsl:key name=\"k\" match=\"cache:cache//*\" use=\"@id\"/>"
    "<xsl:key name=\"deep\" match=\"cache:cache//section//p\" use=\"@id\"/>"
    "<xsl:template match=\"/\">"
    "<xsl:value-of select=\"count(key('k', '7'))\"/><xsl:text> </xsl:text>"
    "<xsl:value-of select=\"count(key('deep', '8'))\"/><xsl:text> </xsl:text>"
    "<xsl:apply-templates select=\"//*\"/></xsl:template>"
    "<xsl:template match=\"*\"/>"
    "<xsl:template match=\"cache:cache//section//span\">"
    "<xsl:if test=\"@id mod 1000 = 9\"><xsl:value-of select=\"@id\"/><xsl:text> </xsl:text></xsl:if>"
    "</xsl:template></xsl:stylesheet>";

// Pages of ten elements, five deep, under one cache element: the count of
// elements is `elements` rounded down to a multiple of ten, plus one.
std::string cache_document(int elements) {
  std::string text = "<cache:cache xmlns:cache=\"urn:x-cache\">";
  for (int page = 0; page < elements / 10; ++page) {
    int id = page * 10;
    auto attr = [&](int offset) { return "id=\"" + std::to_string(id + offset) + "\""; };
    text += "<page " + attr(0) + "><info " + attr(1) + "><title " + attr(2) + "/><desc " + attr(3) +
            "/></info><section " + attr(4) + "><title " + attr(5) + "/><div " + attr(6) + "><p " + attr(7) +
            "/><p " + attr(8) + "><span " + attr(9) + "/></p></div></section></page>";
  }
  text += "</cache:cache>";
  return text;
}

const std::string &document_of(int elements) {
  static std::string texts[3];
  int slot = elements == 10000 ? 0 : elements == 20000 ? 1 : 2;
  if (texts[slot].empty()) texts[slot] = cache_document(elements);
  return texts[slot];
}

std::string quorvel_run(const std::string &source_text) {
  return qvbench::quorvel_transform_text(std::string(kSheet, sizeof kSheet - 1), source_text);
}

#ifdef QUORVEL_HAVE_LIBXSLT
std::string libxslt_run(const std::string &source_text) {
  xmlDocPtr sheet_doc = xmlReadMemory(kSheet, sizeof kSheet - 1, "cache.xsl", nullptr, 0);
  xsltStylesheetPtr sheet = sheet_doc ? xsltParseStylesheetDoc(sheet_doc) : nullptr;
  xmlDocPtr source =
      sheet ? xmlReadMemory(source_text.data(), static_cast<int>(source_text.size()), "cache.xml", nullptr, 0)
            : nullptr;
  std::string text;
  xmlDocPtr result = source ? xsltApplyStylesheet(sheet, source, nullptr) : nullptr;
  xmlChar *out = nullptr;
  int length = 0;
  if (result && xsltSaveResultToString(&out, &length, result, sheet) == 0 && out)
    text.assign(reinterpret_cast<const char *>(out), static_cast<size_t>(length));
  xmlFree(out);
  xmlFreeDoc(result);
  xmlFreeDoc(source);
  if (sheet) xsltFreeStylesheet(sheet);
  else xmlFreeDoc(sheet_doc);
  return text;
}
#endif

void print_load_once() {
  static bool printed = false;
  if (printed) return;
  printed = true;
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::fprintf(stderr, "load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

void BM_QuorvelDescendantPattern(benchmark::State &state) {
  print_load_once();
  const std::string &text = document_of(static_cast<int>(state.range(0)));
  std::string expected = quorvel_run(text);
#ifdef QUORVEL_HAVE_LIBXSLT
  if (expected != libxslt_run(text)) {
    state.SkipWithError("the output differs from libxslt's");
    return;
  }
#endif
  if (expected.rfind("1 1 ", 0) != 0) {
    state.SkipWithError("the keys found nothing");
    return;
  }
  for (auto _ : state) {
    std::string output = quorvel_run(text);
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_QuorvelDescendantPattern)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_LIBXSLT
void BM_LibxsltDescendantPattern(benchmark::State &state) {
  print_load_once();
  const std::string &text = document_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string output = libxslt_run(text);
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_LibxsltDescendantPattern)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
