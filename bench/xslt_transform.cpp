// The identity transform (match="@*|node()", xsl:copy, apply-templates of
// "@*|node()") over the 12 MB XMark document, beside libxslt in the same
// run: the transform alone on a parsed source, and all in (parse the
// source, transform, serialize the result to text). Before timing, the
// output is parsed again and must have the input's canonical form.
#include <benchmark/benchmark.h>

#include <cstdio>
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

constexpr char kIdentity[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
    "</xsl:template></xsl:stylesheet>";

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
    quorvel_document_free(result);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QuorvelIdentityTransform)->Unit(benchmark::kMillisecond);

void BM_QuorvelIdentityAllIn(benchmark::State &state) {
  const std::string &text = source_text();
  QuorvelXslt *xslt = identity_stylesheet();
  if (!xslt) state.SkipWithError("the stylesheet did not compile");
  for (auto _ : state) {
    if (!xslt) break;
    QuorvelDocument *source = quorvel_parse_string(text.data(), text.size(), nullptr);
    char *output = quorvel_xslt_apply_string(xslt, source);
    benchmark::DoNotOptimize(output);
    quorvel_free_string(output);
    quorvel_document_free(source);
  }
  quorvel_xslt_free(xslt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QuorvelIdentityAllIn)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_LIBXSLT
xsltStylesheetPtr libxslt_identity() {
  xmlDocPtr doc = xmlReadMemory(kIdentity, sizeof kIdentity - 1, "identity.xsl", nullptr, 0);
  xsltStylesheetPtr sheet = doc ? xsltParseStylesheetDoc(doc) : nullptr;
  if (!sheet) xmlFreeDoc(doc);
  return sheet;
}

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
    xmlFreeDoc(result);
  }
  xmlFreeDoc(source);
  if (sheet) xsltFreeStylesheet(sheet);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}
BENCHMARK(BM_LibxsltIdentityTransform)->Unit(benchmark::kMillisecond);

void BM_LibxsltIdentityAllIn(benchmark::State &state) {
  xsltStylesheetPtr sheet = libxslt_identity();
  if (!sheet) state.SkipWithError("libxslt did not compile the stylesheet");
  for (auto _ : state) {
    if (!sheet) break;
    xmlDocPtr source = libxml_source();
    xmlDocPtr result = source ? xsltApplyStylesheet(sheet, source, nullptr) : nullptr;
    xmlChar *text = result ? libxslt_text(result, sheet) : nullptr;
    benchmark::DoNotOptimize(text);
    xmlFree(text);
    xmlFreeDoc(result);
    xmlFreeDoc(source);
  }
  if (sheet) xsltFreeStylesheet(sheet);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source_text().size()));
}
BENCHMARK(BM_LibxsltIdentityAllIn)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
