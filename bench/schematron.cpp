// A Schematron run over the 12 MB XMark document, for
// quorvel_schematron_valid beside libxml2's xmlSchematronValidateDoc in the
// same run. The rules: every item has an id, every price is positive, every
// element has a name (a context that selects every element), and, for this
// library only, every itemref names an item found through key() (libxml2's
// Schematron has no key()). The schema is read and the document parsed once
// by each library; neither is timed.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/schematron.h>
#endif

namespace {

std::string schema_text(bool with_key) {
  // The prefixed form: libxml2 reads no rules from a schema in the default
  // namespace.
  std::string text = "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'>";
  if (with_key) text += "<sch:key name='items' match='item' use='@id'/>";
  text +=
      "<sch:pattern name='ids'><sch:rule context='item'><sch:assert test='@id'>item without id</sch:assert>"
      "</sch:rule></sch:pattern>"
      "<sch:pattern name='prices'><sch:rule context='price'><sch:assert test='. &gt; 0'>price not positive"
      "</sch:assert></sch:rule></sch:pattern>"
      "<sch:pattern name='names'><sch:rule context='*'><sch:assert test='string-length(name()) &gt; 0'>no name"
      "</sch:assert></sch:rule></sch:pattern>";
  if (with_key)
    text +=
        "<sch:pattern name='refs'><sch:rule context='itemref'><sch:assert test=\"key('items', @item)\">dangling"
        "</sch:assert></sch:rule></sch:pattern>";
  return text + "</sch:schema>";
}

const std::string &document_text() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

void quorvel_schematron(benchmark::State &state) {
  const std::string &text = document_text();
  const std::string schema_source = schema_text(true);
  int status = 0;
  QuorvelSchematron *schema = quorvel_schematron_parse(schema_source.data(), schema_source.size(), &status);
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (schema == nullptr || doc == nullptr) {
    state.SkipWithError(schema == nullptr ? quorvel_last_error() : "document did not parse");
  } else if (quorvel_schematron_valid(schema, doc) != 1) {
    state.SkipWithError("document not valid");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(quorvel_schematron_valid(schema, doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  }
  quorvel_document_free(doc);
  quorvel_schematron_free(schema);
}

#if QUORVEL_HAVE_LIBXML2
void libxml2_schematron(benchmark::State &state) {
  const std::string &text = document_text();
  const std::string schema_source = schema_text(false);
  xmlSchematronParserCtxtPtr parser =
      xmlSchematronNewMemParserCtxt(schema_source.data(), static_cast<int>(schema_source.size()));
  xmlSchematronPtr schema = parser != nullptr ? xmlSchematronParse(parser) : nullptr;
  xmlSchematronValidCtxtPtr context =
      schema != nullptr ? xmlSchematronNewValidCtxt(schema, XML_SCHEMATRON_OUT_QUIET) : nullptr;
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  if (context == nullptr || doc == nullptr) {
    state.SkipWithError("schema or document not read");
  } else if (xmlSchematronValidateDoc(context, doc) != 0) {
    state.SkipWithError("document not valid for libxml2");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(xmlSchematronValidateDoc(context, doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  }
  xmlFreeDoc(doc);
  if (context != nullptr) xmlSchematronFreeValidCtxt(context);
  if (schema != nullptr) xmlSchematronFree(schema);
  if (parser != nullptr) xmlSchematronFreeParserCtxt(parser);
}
#endif

}  // namespace

BENCHMARK(quorvel_schematron)->Unit(benchmark::kMillisecond);
#if QUORVEL_HAVE_LIBXML2
BENCHMARK(libxml2_schematron)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
