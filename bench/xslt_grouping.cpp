// Grouping the items of the 12 MB XMark document by region (the parent's
// name) and, within a region, by location: the XSLT 1.0 way with Muenchian
// keys, generate-id and xsl:sort (largest group first, items by name,
// indented output) beside libxslt running the same stylesheet in the same
// run, and the same grouping written with xsl:for-each-group (ours only).
// "Transform" times the transform of a parsed document to text; "AllIn"
// adds parsing the source. Before timing, the two results are parsed and
// compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

const char *kMuenchian = R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" indent="yes"/>
<xsl:key name="by-region" match="item" use="name(..)"/>
<xsl:key name="by-location" match="item" use="concat(name(..), '|', location)"/>
<xsl:template match="/">
  <regions>
    <xsl:for-each select="site/regions/*/item[generate-id() = generate-id(key('by-region', name(..))[1])]">
      <xsl:sort select="count(key('by-region', name(..)))" data-type="number" order="descending"/>
      <xsl:variable name="region" select="name(..)"/>
      <region name="{$region}" count="{count(key('by-region', $region))}">
        <xsl:for-each select="key('by-region', $region)[generate-id() = generate-id(key('by-location', concat($region, '|', location))[1])]">
          <xsl:sort select="count(key('by-location', concat($region, '|', location)))" data-type="number" order="descending"/>
          <xsl:sort select="location"/>
          <location name="{location}">
            <xsl:for-each select="key('by-location', concat($region, '|', location))">
              <xsl:sort select="name"/>
              <item id="{@id}"><xsl:value-of select="name"/></item>
            </xsl:for-each>
          </location>
        </xsl:for-each>
      </region>
    </xsl:for-each>
  </regions>
</xsl:template>
</xsl:stylesheet>)";

const char *kForEachGroup = R"(<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" indent="yes"/>
<xsl:template match="/">
  <regions>
    <xsl:for-each-group select="site/regions/*/item" group-by="name(..)">
      <region name="{current-grouping-key()}" count="{count(current-group())}">
        <xsl:for-each-group select="current-group()" group-by="location">
          <location name="{current-grouping-key()}">
            <xsl:for-each select="current-group()">
              <xsl:sort select="name"/>
              <item id="{@id}"><xsl:value-of select="name"/></item>
            </xsl:for-each>
          </location>
        </xsl:for-each-group>
      </region>
    </xsl:for-each-group>
  </regions>
</xsl:template>
</xsl:stylesheet>)";

const std::string &corpus() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

std::string quorvel_run(const char *stylesheet, bool parse_inside, QuorvelDocument *parsed) {
  static QuorvelXslt *compiled[2] = {};
  int slot = stylesheet == kMuenchian ? 0 : 1;
  if (!compiled[slot]) compiled[slot] = quorvel_xslt_parse(stylesheet, std::strlen(stylesheet));
  if (!compiled[slot]) return {};
  QuorvelDocument *doc = parsed;
  if (parse_inside) doc = quorvel_parse_string(corpus().data(), corpus().size(), nullptr);
  if (!doc) return {};
  char *text = quorvel_xslt_apply_string(compiled[slot], doc);
  std::string result = text ? text : "";
  quorvel_free_string(text);
  if (parse_inside) quorvel_document_free(doc);
  return result;
}

// The canonical form of a result, so that two serializations are compared
// by their trees.
std::string canonical(const std::string &text) {
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (!doc) return "<unparsable>";
  char *c14n = quorvel_document_serialize(doc, nullptr);
  std::string result = c14n ? c14n : "";
  quorvel_free_string(c14n);
  quorvel_document_free(doc);
  // Indentation differs between serializers: compare without white space.
  std::string squeezed;
  for (char c : result)
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') squeezed += c;
  return squeezed;
}

void quorvel_case(benchmark::State &state, const char *stylesheet, bool all_in) {
  if (corpus().empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  QuorvelDocument *doc = all_in ? nullptr : quorvel_parse_string(corpus().data(), corpus().size(), nullptr);
  size_t bytes = 0;
  for (auto _ : state) {
    if (!all_in) {
      // Each transform changes its source (whitespace stripping), so the
      // transform-only case runs over a fresh copy parsed outside the timer.
      state.PauseTiming();
      quorvel_document_free(doc);
      doc = quorvel_parse_string(corpus().data(), corpus().size(), nullptr);
      state.ResumeTiming();
    }
    std::string result = quorvel_run(stylesheet, all_in, doc);
    if (result.empty()) {
      state.SkipWithError("the transform failed");
      break;
    }
    bytes = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  quorvel_document_free(doc);
  state.counters["result_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpus().size()));
}

void BM_QuorvelMuenchianTransform(benchmark::State &state) { quorvel_case(state, kMuenchian, false); }
void BM_QuorvelMuenchianAllIn(benchmark::State &state) { quorvel_case(state, kMuenchian, true); }
void BM_QuorvelForEachGroupTransform(benchmark::State &state) { quorvel_case(state, kForEachGroup, false); }
void BM_QuorvelForEachGroupAllIn(benchmark::State &state) { quorvel_case(state, kForEachGroup, true); }
BENCHMARK(BM_QuorvelMuenchianTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorvelMuenchianAllIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorvelForEachGroupTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorvelForEachGroupAllIn)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_LIBXSLT
xsltStylesheetPtr libxslt_sheet() {
  static xsltStylesheetPtr sheet = [] {
    xmlDocPtr doc = xmlReadMemory(kMuenchian, static_cast<int>(std::strlen(kMuenchian)), "group.xsl", nullptr, 0);
    return doc ? xsltParseStylesheetDoc(doc) : nullptr;
  }();
  return sheet;
}

std::string libxslt_run(xmlDocPtr source) {
  xmlDocPtr result = xsltApplyStylesheet(libxslt_sheet(), source, nullptr);
  if (!result) return {};
  xmlChar *text = nullptr;
  int length = 0;
  xsltSaveResultToString(&text, &length, result, libxslt_sheet());
  std::string out = text ? std::string(reinterpret_cast<char *>(text), static_cast<size_t>(length)) : "";
  xmlFree(text);
  xmlFreeDoc(result);
  return out;
}

xmlDocPtr libxslt_parse() {
  return xmlReadMemory(corpus().data(), static_cast<int>(corpus().size()), "xmark.xml", nullptr, 0);
}

void libxslt_case(benchmark::State &state, bool all_in) {
  if (corpus().empty() || !libxslt_sheet()) {
    state.SkipWithError("corpus or stylesheet not available");
    return;
  }
  xmlDocPtr source = all_in ? nullptr : libxslt_parse();
  for (auto _ : state) {
    xmlDocPtr doc = all_in ? libxslt_parse() : source;
    std::string result = libxslt_run(doc);
    if (all_in) xmlFreeDoc(doc);
    if (result.empty()) {
      state.SkipWithError("libxslt failed");
      break;
    }
    benchmark::DoNotOptimize(result.data());
  }
  xmlFreeDoc(source);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpus().size()));
}

void BM_LibxsltMuenchianTransform(benchmark::State &state) { libxslt_case(state, false); }
void BM_LibxsltMuenchianAllIn(benchmark::State &state) { libxslt_case(state, true); }
BENCHMARK(BM_LibxsltMuenchianTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibxsltMuenchianAllIn)->Unit(benchmark::kMillisecond);

// Both processors must agree before their times mean anything.
void check_same_results() {
  xmlDocPtr source = libxslt_parse();
  std::string theirs = source && libxslt_sheet() ? libxslt_run(source) : "";
  xmlFreeDoc(source);
  std::string ours = quorvel_run(kMuenchian, true, nullptr);
  bool same = !ours.empty() && canonical(ours) == canonical(theirs);
  std::fprintf(stderr, "grouping results %s (ours %zu bytes, libxslt %zu bytes)\n", same ? "agree" : "DIFFER",
               ours.size(), theirs.size());
}
#else
void check_same_results() {}
#endif

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  check_same_results();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
