// The identity transform (match="@*|node()", xsl:copy, apply-templates of
// "@*|node()") over the 12 MB XMark document, beside libxslt in the same
// run: the transform alone to a result tree on one parsed source reused by
// every run (freeing the result not timed: libxml2 frees a tree node by
// node, this library its arena at once), apply and serialize to a string
// over a fresh source (the parse not timed), and all in (compile the
// stylesheet, parse the source, transform, serialize the result to text:
// a whole run with its fixed cost). The rows to compare with a caller's
// measurement are the string and all-in rows: the tree rows leave out the
// serialization, and this library's direct text output does not build the
// result tree at all. Every row reports the median of five repetitions, and
// the load average at the start is printed with the context. Before timing,
// the output is parsed again and must have the input's canonical form. The
// file rows time quorvel_xslt_transform_file (parse the source file,
// transform, write the output file) beside libxslt doing the same, and the
// "AfterLibxslt" rows run libxslt's whole run untimed before each timed
// run of ours: the heap another library leaves behind is what those runs
// allocate from. Then the grouping transforms (below).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/corpus.h"
#include "bench/xslt_run.h"
#include "bench/xslt_sheets.h"
#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

using qvbench::kIdentity;

const std::string &source_text() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

std::string canonical(const char *text, size_t length) {
  QuorvelDocument *doc = quorvel_parse_string(text, length, nullptr);
  char *c14n = doc ? quorvel_c14n_canonicalize(doc) : nullptr;
  std::string out = c14n ? c14n : "";
  quorvel_free_string(c14n);
  quorvel_document_free(doc);
  return out;
}

// Whether the text re-parses to the input's canonical form.
bool round_trips(const char *output) {
  static const std::string expected = canonical(source_text().data(), source_text().size());
  return output && !expected.empty() && canonical(output, std::string(output).size()) == expected;
}

QuorvelXslt *identity_stylesheet() { return quorvel_xslt_parse(kIdentity, sizeof kIdentity - 1); }

void BM_QuorvelIdentityTransform(benchmark::State &state) {
  const std::string &text = source_text();
  QuorvelXslt *xslt = identity_stylesheet();
  QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
  char *check = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
  bool ok = round_trips(check);
  quorvel_free_string(check);
  if (!ok) state.SkipWithError("the identity transform does not reproduce the input");
  for (auto _ : state) {
    if (!ok) break;
    QuorvelDocument *result = quorvel_xslt_apply(xslt, source);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    quorvel_document_free(result);
    state.ResumeTiming();
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QuorvelIdentityTransform)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// All in, the fixed cost included: compile the stylesheet, parse the
// source, transform, serialize the result to text and free it all.
void BM_QuorvelIdentityAllIn(benchmark::State &state) {
  const std::string &text = source_text();
  for (auto _ : state) {
    QuorvelXslt *xslt = identity_stylesheet();
    QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
    char *output = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
    benchmark::DoNotOptimize(output);
    bool ok = output != nullptr;
    quorvel_free_string(output);
    quorvel_document_free(source);
    quorvel_xslt_free(xslt);
    if (!ok) {
      state.SkipWithError("the identity transform failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QuorvelIdentityAllIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Apply and serialize to a string over a source parsed afresh for each
// run (the parse not timed): what a caller of the library pays per
// document. The transform-alone row above reuses one source document, which
// its first run fills with caches (names, string values, document order)
// that every later run finds ready, and it stops before serializing; this
// row starts cold and ends with the text, as the peer's row below does.
// One source parsed per run, then `before()` (both untimed), then the
// timed apply and serialize.
template <typename Before>
void quorvel_to_string(benchmark::State &state, std::string_view sheet, bool ready, Before before) {
  const std::string &text = source_text();
  QuorvelXslt *xslt = ready ? quorvel_xslt_parse(sheet.data(), sheet.size()) : nullptr;
  if (!xslt) state.SkipWithError("the stylesheet did not compile");
  for (auto _ : state) {
    if (!xslt) break;
    state.PauseTiming();
    QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
    before();
    state.ResumeTiming();
    char *output = quorvel_xslt_apply_string(xslt, source);
    benchmark::DoNotOptimize(output);
    state.PauseTiming();
    quorvel_free_string(output);
    quorvel_document_free(source);
    state.ResumeTiming();
  }
  quorvel_xslt_free(xslt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_QuorvelIdentityToString(benchmark::State &state) {
  quorvel_to_string(state, kIdentity, true, [] {});
}
BENCHMARK(BM_QuorvelIdentityToString)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef QUORVEL_HAVE_LIBXSLT
// libxslt's compiled stylesheet, NULL when it does not compile.
xsltStylesheetPtr libxslt_sheet(std::string_view text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "sheet.xsl", nullptr, 0);
  xsltStylesheetPtr sheet = doc ? xsltParseStylesheetDoc(doc) : nullptr;
  if (!sheet) xmlFreeDoc(doc);
  return sheet;
}
xsltStylesheetPtr libxslt_identity() { return libxslt_sheet(kIdentity); }

xmlDocPtr libxml_source() {
  const std::string &text = source_text();
  return xmlReadMemory(text.data(), static_cast<int>(text.size()), "xmark.xml", nullptr, XML_PARSE_HUGE);
}

// The result as text, NULL when it cannot be written.
xmlChar *libxslt_text(xmlDocPtr result, xsltStylesheetPtr sheet) {
  xmlChar *text = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&text, &length, result, sheet) != 0) return nullptr;
  return text;
}

// One untimed whole run of libxslt over the source: parse, transform,
// serialize, free.
void libxslt_whole_run(xsltStylesheetPtr sheet) {
  xmlDocPtr peer_source = libxml_source();
  xmlDocPtr peer_result = peer_source ? xsltApplyStylesheet(sheet, peer_source, nullptr) : nullptr;
  xmlFree(peer_result ? libxslt_text(peer_result, sheet) : nullptr);
  xmlFreeDoc(peer_result);
  xmlFreeDoc(peer_source);
}

void BM_LibxsltIdentityTransform(benchmark::State &state) {
  xsltStylesheetPtr sheet = libxslt_identity();
  xmlDocPtr source = libxml_source();
  bool ok = false;
  if (sheet && source) {
    xmlDocPtr result = xsltApplyStylesheet(sheet, source, nullptr);
    xmlChar *text = result ? libxslt_text(result, sheet) : nullptr;
    ok = round_trips(reinterpret_cast<const char *>(text));
    xmlFree(text);
    xmlFreeDoc(result);
  }
  if (!ok) state.SkipWithError("libxslt's identity transform does not reproduce the input");
  for (auto _ : state) {
    if (!ok) break;
    xmlDocPtr result = xsltApplyStylesheet(sheet, source, nullptr);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    xmlFreeDoc(result);
    state.ResumeTiming();
  }
  xmlFreeDoc(source);
  if (sheet) xsltFreeStylesheet(sheet);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}
BENCHMARK(BM_LibxsltIdentityTransform)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// libxslt's string row: apply and serialize over a source parsed afresh
// for each run (the parse untimed); the stylesheet is taken and freed.
void libxslt_to_string(benchmark::State &state, xsltStylesheetPtr sheet) {
  if (!sheet) state.SkipWithError("libxslt did not compile the stylesheet");
  for (auto _ : state) {
    if (!sheet) break;
    state.PauseTiming();
    xmlDocPtr source = libxml_source();
    state.ResumeTiming();
    xmlDocPtr result = source ? xsltApplyStylesheet(sheet, source, nullptr) : nullptr;
    xmlChar *text = result ? libxslt_text(result, sheet) : nullptr;
    benchmark::DoNotOptimize(text);
    state.PauseTiming();
    xmlFree(text);
    xmlFreeDoc(result);
    xmlFreeDoc(source);
    state.ResumeTiming();
  }
  if (sheet) xsltFreeStylesheet(sheet);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}
void BM_LibxsltIdentityToString(benchmark::State &state) { libxslt_to_string(state, libxslt_identity()); }
BENCHMARK(BM_LibxsltIdentityToString)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The string row of this library when the process also runs libxslt: each
// run first parses its source, then (untimed) libxslt parses, transforms,
// serializes and frees the same document, as a caller alternating the two
// in one process does; only the apply and serialize are timed. The heap
// libxml2 leaves behind (millions of small blocks freed) is what this run
// allocates from.
void BM_QuorvelIdentityToStringAfterLibxslt(benchmark::State &state) {
  xsltStylesheetPtr sheet = libxslt_identity();
  quorvel_to_string(state, kIdentity, sheet != nullptr, [sheet] { libxslt_whole_run(sheet); });
  if (sheet) xsltFreeStylesheet(sheet);
}
BENCHMARK(BM_QuorvelIdentityToStringAfterLibxslt)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The file entry point: parse the source file, transform, write the
// output file, all timed (the stylesheet compiled once, untimed); alone,
// after libxslt's whole run in the same process (untimed, as above), and
// libxslt doing the same from file to file.
bool identity_output(const std::string &text) { return round_trips(text.c_str()); }
std::string corpus_path() { return std::string(QUORVEL_CORPUS_DIR) + "/xmark-12mb.xml"; }
std::string output_path(const char *who) { return std::string("/tmp/qv-bench-") + who + "-" + std::to_string(getpid()) + ".xml"; }

// `check` tells whether the output file's text is the expected result.
template <typename Before, typename Check>
void quorvel_file(benchmark::State &state, std::string_view sheet, bool ready, Before before, Check check) {
  QuorvelXslt *xslt = ready ? quorvel_xslt_parse(sheet.data(), sheet.size()) : nullptr;
  const std::string source = corpus_path(), output = output_path("quorvel");
  if (!xslt || quorvel_xslt_transform_file(xslt, source.c_str(), output.c_str(), nullptr, 0) != QUORVEL_OK ||
      !check(qvbench::read_file(output)))
    state.SkipWithError("the file transform does not give the expected result");
  for (auto _ : state) {
    if (!xslt) break;
    state.PauseTiming();
    before();
    state.ResumeTiming();
    if (quorvel_xslt_transform_file(xslt, source.c_str(), output.c_str(), nullptr, 0) != QUORVEL_OK) {
      state.SkipWithError("the file transform failed");
      break;
    }
  }
  std::remove(output.c_str());
  quorvel_xslt_free(xslt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}

void BM_QuorvelIdentityFile(benchmark::State &state) {
  quorvel_file(state, kIdentity, true, [] {}, identity_output);
}
BENCHMARK(BM_QuorvelIdentityFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_QuorvelIdentityFileAfterLibxslt(benchmark::State &state) {
  xsltStylesheetPtr sheet = libxslt_identity();
  quorvel_file(state, kIdentity, sheet != nullptr, [sheet] { libxslt_whole_run(sheet); }, identity_output);
  if (sheet) xsltFreeStylesheet(sheet);
}
BENCHMARK(BM_QuorvelIdentityFileAfterLibxslt)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// libxslt from file to file; the stylesheet is taken and freed.
void libxslt_file(benchmark::State &state, xsltStylesheetPtr sheet) {
  const std::string source = corpus_path(), output = output_path("libxslt");
  if (!sheet) state.SkipWithError("libxslt did not compile the stylesheet");
  for (auto _ : state) {
    if (!sheet) break;
    xmlDocPtr doc = xmlReadFile(source.c_str(), nullptr, XML_PARSE_HUGE);
    xmlDocPtr result = doc ? xsltApplyStylesheet(sheet, doc, nullptr) : nullptr;
    bool ok = result && xsltSaveResultToFilename(output.c_str(), result, sheet, 0) >= 0;
    xmlFreeDoc(result);
    xmlFreeDoc(doc);
    if (!ok) {
      state.SkipWithError("libxslt's file transform failed");
      break;
    }
  }
  std::remove(output.c_str());
  if (sheet) xsltFreeStylesheet(sheet);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}
void BM_LibxsltIdentityFile(benchmark::State &state) { libxslt_file(state, libxslt_identity()); }
BENCHMARK(BM_LibxsltIdentityFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LibxsltIdentityAllIn(benchmark::State &state) {
  for (auto _ : state) {
    xsltStylesheetPtr sheet = libxslt_identity();
    xmlDocPtr source = sheet ? libxml_source() : nullptr;
    xmlDocPtr result = source ? xsltApplyStylesheet(sheet, source, nullptr) : nullptr;
    xmlChar *text = result ? libxslt_text(result, sheet) : nullptr;
    benchmark::DoNotOptimize(text);
    bool ok = text != nullptr;
    xmlFree(text);
    xmlFreeDoc(result);
    xmlFreeDoc(source);
    if (sheet) xsltFreeStylesheet(sheet);
    if (!ok) {
      state.SkipWithError("libxslt's identity transform failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}
BENCHMARK(BM_LibxsltIdentityAllIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

// ---- Grouping ------------------------------------------------------------
//
// The items grouped by region (the parent's name) and, within a region, by
// location: the XSLT 1.0 way with Muenchian keys, generate-id and xsl:sort
// (largest group first, items by name, indented output) beside libxslt
// running the same stylesheet, and the same grouping written with
// xsl:for-each-group (ours only; its groups come in order of first
// appearance). Key values hold no spaces, since key() splits use values at
// white space. The Muenchian grouping runs in its two usual spellings: the
// group's first found by comparing generate-id() values, and by counting
// the node united with the key's first node. Before timing, the Muenchian
// results of both processors are parsed and compared without the
// indentation.

using qvbench::kMuenchian;

// The same stylesheet with each test "generate-id(.) = generate-id(K)"
// spelled "count(. | K) = 1".
const std::string &muenchian_count_sheet() {
  static const std::string sheet = [] {
    std::string text = kMuenchian;
    const std::string from = "generate-id(.) = generate-id(";
    for (size_t at; (at = text.find(from)) != std::string::npos;) {
      size_t inner = at + from.size(), end = inner;
      for (int depth = 1; end < text.size() && depth > 0; ++end)
        depth += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
      text.replace(at, end - at, "count(. | " + text.substr(inner, end - 1 - inner) + ") = 1");
    }
    return text;
  }();
  return sheet;
}

constexpr char kForEachGroup[] = R"xsl(<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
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
</xsl:stylesheet>)xsl";

// The canonical form of a result without the white space between tags.
std::string canonical_unindented(const char *text) {
  std::string c14n = text ? canonical(text, std::strlen(text)) : "";
  std::string out;
  for (size_t i = 0; i < c14n.size(); ++i) {
    if (c14n[i] == '>') {
      size_t j = i + 1;
      while (j < c14n.size() && (c14n[j] == ' ' || c14n[j] == '\n' || c14n[j] == '\t' || c14n[j] == '\r')) ++j;
      out += '>';
      if (j < c14n.size() && c14n[j] == '<') i = j - 1;
      continue;
    }
    out += c14n[i];
  }
  return out;
}

// Our Muenchian result, for the comparison with libxslt's.
const std::string &quorvel_grouping_result() {
  static const std::string result = [] {
    const std::string &text = source_text();
    QuorvelXslt *xslt = quorvel_xslt_parse(kMuenchian, sizeof kMuenchian - 1);
    QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
    char *output = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
    std::string canonical_text = output ? canonical_unindented(output) : "";
    quorvel_free_string(output);
    quorvel_document_free(source);
    quorvel_xslt_free(xslt);
    return canonical_text;
  }();
  return result;
}

void quorvel_grouping(benchmark::State &state, const char *stylesheet, size_t length, bool all_in) {
  const std::string &text = source_text();
  QuorvelXslt *xslt = quorvel_xslt_parse(stylesheet, length);
  QuorvelDocument *source = all_in ? nullptr : quorvel_parse_string(text.data(), text.size(), nullptr);
  QuorvelDocument *probe = all_in ? quorvel_parse_string(text.data(), text.size(), nullptr) : source;
  char *check = xslt && probe ? quorvel_xslt_apply_string(xslt, probe) : nullptr;
  if (all_in) quorvel_document_free(probe);
  bool ok = check && !quorvel_grouping_result().empty() &&
            (stylesheet == kForEachGroup || canonical_unindented(check) == quorvel_grouping_result());
  quorvel_free_string(check);
  if (!ok) state.SkipWithError("the grouping transform failed");
  for (auto _ : state) {
    if (!ok) break;
    if (all_in) {  // the fixed cost included: compile, parse, transform, text
      QuorvelXslt *compiled = quorvel_xslt_parse(stylesheet, length);
      QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
      char *output = compiled && doc ? quorvel_xslt_apply_string(compiled, doc) : nullptr;
      benchmark::DoNotOptimize(output);
      quorvel_free_string(output);
      quorvel_document_free(doc);
      quorvel_xslt_free(compiled);
    } else {
      char *output = quorvel_xslt_apply_string(xslt, source);
      benchmark::DoNotOptimize(output);
      quorvel_free_string(output);
    }
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_QuorvelMuenchianTransform(benchmark::State &state) {
  quorvel_grouping(state, kMuenchian, sizeof kMuenchian - 1, false);
}
void BM_QuorvelMuenchianAllIn(benchmark::State &state) {
  quorvel_grouping(state, kMuenchian, sizeof kMuenchian - 1, true);
}
void BM_QuorvelForEachGroupTransform(benchmark::State &state) {
  quorvel_grouping(state, kForEachGroup, sizeof kForEachGroup - 1, false);
}
void BM_QuorvelForEachGroupAllIn(benchmark::State &state) {
  quorvel_grouping(state, kForEachGroup, sizeof kForEachGroup - 1, true);
}
void BM_QuorvelMuenchianCountTransform(benchmark::State &state) {
  if (muenchian_count_sheet().find("generate-id") != std::string::npos) {
    state.SkipWithError("the count spelling of the stylesheet could not be made");
    return;
  }
  quorvel_grouping(state, muenchian_count_sheet().c_str(), muenchian_count_sheet().size(), false);
}
BENCHMARK(BM_QuorvelMuenchianTransform)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuorvelMuenchianCountTransform)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuorvelMuenchianAllIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuorvelForEachGroupTransform)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuorvelForEachGroupAllIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef QUORVEL_HAVE_LIBXSLT
void libxslt_grouping(benchmark::State &state, const char *stylesheet, size_t length, bool all_in) {
  xmlDocPtr sheet_doc = xmlReadMemory(stylesheet, static_cast<int>(length), "grouping.xsl", nullptr, 0);
  xsltStylesheetPtr sheet = sheet_doc ? xsltParseStylesheetDoc(sheet_doc) : nullptr;
  if (!sheet) xmlFreeDoc(sheet_doc);
  xmlDocPtr source = sheet ? libxml_source() : nullptr;
  bool ok = false;
  if (sheet && source) {
    xmlDocPtr result = xsltApplyStylesheet(sheet, source, nullptr);
    xmlChar *text = result ? libxslt_text(result, sheet) : nullptr;
    ok = text && canonical_unindented(reinterpret_cast<const char *>(text)) == quorvel_grouping_result();
    xmlFree(text);
    xmlFreeDoc(result);
  }
  if (!ok) state.SkipWithError("libxslt's grouping result differs from ours");
  for (auto _ : state) {
    if (!ok) break;
    xsltStylesheetPtr compiled = sheet;
    if (all_in) {  // the fixed cost included: compile, parse, transform, text
      xmlDocPtr compiled_doc = xmlReadMemory(stylesheet, static_cast<int>(length), "grouping.xsl", nullptr, 0);
      compiled = compiled_doc ? xsltParseStylesheetDoc(compiled_doc) : nullptr;
      if (!compiled) xmlFreeDoc(compiled_doc);
    }
    xmlDocPtr doc = all_in ? libxml_source() : source;
    xmlDocPtr result = compiled && doc ? xsltApplyStylesheet(compiled, doc, nullptr) : nullptr;
    xmlChar *text = result ? libxslt_text(result, compiled) : nullptr;
    benchmark::DoNotOptimize(text);
    xmlFree(text);
    xmlFreeDoc(result);
    if (all_in) {
      xmlFreeDoc(doc);
      if (compiled) xsltFreeStylesheet(compiled);
    }
  }
  xmlFreeDoc(source);
  if (sheet) xsltFreeStylesheet(sheet);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}

void BM_LibxsltMuenchianTransform(benchmark::State &state) {
  libxslt_grouping(state, kMuenchian, sizeof kMuenchian - 1, false);
}
void BM_LibxsltMuenchianAllIn(benchmark::State &state) { libxslt_grouping(state, kMuenchian, sizeof kMuenchian - 1, true); }
void BM_LibxsltMuenchianCountTransform(benchmark::State &state) {
  libxslt_grouping(state, muenchian_count_sheet().c_str(), muenchian_count_sheet().size(), false);
}
// Our Muenchian row when the process also runs libxslt: before each timed
// apply (to a string, over the one parsed source), libxslt parses the
// source, runs the same stylesheet, serializes and frees it all, untimed.
void BM_QuorvelMuenchianAfterLibxslt(benchmark::State &state) {
  xmlDocPtr sheet_doc = xmlReadMemory(kMuenchian, sizeof kMuenchian - 1, "grouping.xsl", nullptr, 0);
  xsltStylesheetPtr sheet = sheet_doc ? xsltParseStylesheetDoc(sheet_doc) : nullptr;
  if (!sheet) xmlFreeDoc(sheet_doc);
  const std::string &text = source_text();
  QuorvelXslt *xslt = quorvel_xslt_parse(kMuenchian, sizeof kMuenchian - 1);
  QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (!sheet || !xslt || !source) state.SkipWithError("the grouping stylesheet or source failed");
  for (auto _ : state) {
    if (!sheet || !xslt || !source) break;
    state.PauseTiming();
    libxslt_whole_run(sheet);
    state.ResumeTiming();
    char *output = quorvel_xslt_apply_string(xslt, source);
    benchmark::DoNotOptimize(output);
    quorvel_free_string(output);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  if (sheet) xsltFreeStylesheet(sheet);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QuorvelMuenchianAfterLibxslt)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Both public entry points over the Muenchian grouping, as the identity
// rows above: to a string over a source parsed afresh for each run (the
// parse untimed) and from file to file (all timed), each alone and after
// libxslt's whole run of the same stylesheet (untimed); libxslt beside
// them doing the same.
bool muenchian_output(const std::string &text) {
  return !quorvel_grouping_result().empty() && canonical_unindented(text.c_str()) == quorvel_grouping_result();
}
void BM_QuorvelMuenchianToString(benchmark::State &state) { quorvel_to_string(state, kMuenchian, true, [] {}); }
void BM_QuorvelMuenchianToStringAfterLibxslt(benchmark::State &state) {
  xsltStylesheetPtr sheet = libxslt_sheet(kMuenchian);
  quorvel_to_string(state, kMuenchian, sheet != nullptr, [sheet] { libxslt_whole_run(sheet); });
  if (sheet) xsltFreeStylesheet(sheet);
}
void BM_QuorvelMuenchianFile(benchmark::State &state) {
  quorvel_file(state, kMuenchian, true, [] {}, muenchian_output);
}
void BM_QuorvelMuenchianFileAfterLibxslt(benchmark::State &state) {
  xsltStylesheetPtr sheet = libxslt_sheet(kMuenchian);
  quorvel_file(state, kMuenchian, sheet != nullptr, [sheet] { libxslt_whole_run(sheet); }, muenchian_output);
  if (sheet) xsltFreeStylesheet(sheet);
}
void BM_LibxsltMuenchianToString(benchmark::State &state) { libxslt_to_string(state, libxslt_sheet(kMuenchian)); }
void BM_LibxsltMuenchianFile(benchmark::State &state) { libxslt_file(state, libxslt_sheet(kMuenchian)); }
BENCHMARK(BM_QuorvelMuenchianToString)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuorvelMuenchianToStringAfterLibxslt)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibxsltMuenchianToString)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuorvelMuenchianFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuorvelMuenchianFileAfterLibxslt)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibxsltMuenchianFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK(BM_LibxsltMuenchianTransform)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibxsltMuenchianCountTransform)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibxsltMuenchianAllIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

}  // namespace

int main(int argc, char **argv) { return qvbench::run_benchmarks_with_load(argc, argv); }
