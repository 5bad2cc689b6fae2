// XML Schema validation of the 12 MB XMark document against a schema for
// XMark kept beside this file (inferred from the 1 MB document with trang),
// for quorvel_xsd_validate beside libxml2's xmlSchemaValidateDoc in the same
// run. Each schema is compiled once and the document parsed once by each
// library; neither is timed. Two schemas: structure, attributes and
// datatypes (bench/xmark.xsd), and the same with an xs:key over the item
// ids and an xs:keyref from every itemref/@item (bench/xmark-keys.xsd).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#endif

namespace {

const char *const kSchemas[] = {"xmark.xsd", "xmark-keys.xsd"};

std::string schema_path(int which) { return std::string(QUORVEL_BENCH_DIR) + "/" + kSchemas[which]; }

const std::string &document_text() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

void quorvel_validate(benchmark::State &state) {
  const std::string &text = document_text();
  int status = 0;
  QuorvelXsd *xsd = quorvel_xsd_compile_file(schema_path(static_cast<int>(state.range(0))).c_str(), &status);
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (xsd == nullptr || status != 0 || doc == nullptr) {
    state.SkipWithError(doc == nullptr ? "document did not parse" : "schema did not compile");
  } else if (quorvel_xsd_validate(xsd, doc) != 1) {
    const char *first = quorvel_xsd_error_at(xsd, 0);
    state.SkipWithError(first != nullptr ? first : "document not valid");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(quorvel_xsd_validate(xsd, doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  }
  quorvel_document_free(doc);
  quorvel_xsd_free(xsd);
}

#if QUORVEL_HAVE_LIBXML2
void quiet(void *, const char *, ...) {}

void libxml2_validate(benchmark::State &state) {
  const std::string &text = document_text();
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schema_path(static_cast<int>(state.range(0))).c_str());
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaValidCtxtPtr context = schema != nullptr ? xmlSchemaNewValidCtxt(schema) : nullptr;
  if (context != nullptr) xmlSchemaSetValidErrors(context, quiet, quiet, nullptr);
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  if (context == nullptr || doc == nullptr) {
    state.SkipWithError("schema or document not read");
  } else if (xmlSchemaValidateDoc(context, doc) != 0) {
    state.SkipWithError("document not valid for libxml2");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(xmlSchemaValidateDoc(context, doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  }
  xmlFreeDoc(doc);
  if (context != nullptr) xmlSchemaFreeValidCtxt(context);
  if (schema != nullptr) xmlSchemaFree(schema);
  xmlSchemaFreeParserCtxt(parser);
}
#endif

}  // namespace

BENCHMARK(quorvel_validate)->Arg(0)->Arg(1)->ArgName("keys")->Unit(benchmark::kMillisecond);
#if QUORVEL_HAVE_LIBXML2
BENCHMARK(libxml2_validate)->Arg(0)->Arg(1)->ArgName("keys")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
