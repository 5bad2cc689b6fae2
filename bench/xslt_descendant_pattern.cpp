// A key and a template whose patterns hold "//" (the shape of yelp-xsl's
// match="cache:cache//*"), over generated documents of 10k, 20k and 40k
// elements, compile + parse + apply + serialize, beside libxslt (the engine
// of xsltproc) in the same run. The time should grow linearly with the
// number of elements: each row is the median of five repetitions, and at
// the end the ratio of each size's median to the one of half its size is
// printed (2.0 is linear), with the load average at the start. Before
// timing, both outputs must be the same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

void BM_QuorvelDescendantPattern(benchmark::State &state) {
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
BENCHMARK(BM_QuorvelDescendantPattern)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Repetitions(5);

#ifdef QUORVEL_HAVE_LIBXSLT
void BM_LibxsltDescendantPattern(benchmark::State &state) {
  const std::string &text = document_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string output = libxslt_run(text);
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_LibxsltDescendantPattern)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Repetitions(5);
#endif

// The console report, keeping each row's medians (real and CPU time) by
// family and size for the ratios per doubling; on a loaded machine the CPU
// time is the firmer figure.
class DoublingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name][run.run_name.args] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    for (const auto &[family, sizes] : medians_) {
      std::printf("%s, median over the median at half the size (real / CPU time):", family.c_str());
      const Medians *previous = nullptr;
      for (const auto &[size, time] : sizes) {
        if (previous) std::printf("  %s: %.2f / %.2f", size.c_str(), time.real / previous->real, time.cpu / previous->cpu);
        previous = &time;
      }
      std::printf("\n");
    }
  }

 private:
  struct Medians {
    double real, cpu;
  };
  // Family, then size as the row names it ("10000" sorts before "20000" and "40000").
  std::map<std::string, std::map<std::string, Medians>> medians_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::AddCustomContext("loadavg at start", qvbench::loadavg_line());
  benchmark::Initialize(&argc, argv);
  DoublingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
