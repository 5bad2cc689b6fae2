// XML Schema validation of the 12 MB XMark document against a schema for
// XMark kept beside this file (inferred from the 1 MB document with trang),
// for quorvel_xsd_validate beside libxml2's xmlSchemaValidateDoc in the same
// run, and Xerces-C. Each schema is compiled once and the document parsed
// once by each library; neither is timed. Xerces-C validates only while it
// scans a document, so its figure is a validating scan of the text in
// memory with the schema loaded beforehand, beside a scan of the same text
// without validation: the difference is what validation costs it. Two schemas: structure, attributes and
// datatypes (bench/xmark.xsd), and the same with an xs:key over the item
// ids and an xs:keyref from every itemref/@item (bench/xmark-keys.xsd).
// Then a pattern-heavy schema (five pattern facets) and a generated
// document of 20,000 records, five pattern checks each, for both
// libraries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#endif

#if QUORVEL_HAVE_XERCES
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#endif

namespace {

const char *const kSchemas[] = {"xmark.xsd", "xmark-keys.xsd"};

std::string schema_path(int which) { return std::string(QUORVEL_BENCH_DIR) + "/" + kSchemas[which]; }

const std::string &document_text() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

// Validates the text, parsed once, against the compiled schema (which it
// frees) in every iteration.
void run_quorvel(benchmark::State &state, QuorvelXsd *xsd, int status, const std::string &text) {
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

void quorvel_validate(benchmark::State &state) {
  int status = 0;
  QuorvelXsd *xsd = quorvel_xsd_compile_file(schema_path(static_cast<int>(state.range(0))).c_str(), &status);
  run_quorvel(state, xsd, status, document_text());
}

#if QUORVEL_HAVE_LIBXML2
void quiet(void *, const char *, ...) {}

// Compiles the schema the parser context reads (and frees the context),
// then validates the text, parsed once, in every iteration.
void run_libxml2(benchmark::State &state, xmlSchemaParserCtxtPtr parser, const std::string &text) {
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

void libxml2_validate(benchmark::State &state) {
  run_libxml2(state, xmlSchemaNewParserCtxt(schema_path(static_cast<int>(state.range(0))).c_str()), document_text());
}
#endif

#if QUORVEL_HAVE_XERCES
namespace xc = XERCES_CPP_NAMESPACE;

// Counts errors and drops their texts.
class CountingHandler : public xc::DefaultHandler {
 public:
  void error(const xc::SAXParseException &) override { ++errors; }
  void fatalError(const xc::SAXParseException &) override { ++errors; }
  size_t errors = 0;
};

// One reader per run: with `validate`, the schema loaded and cached
// beforehand and every scan validated against it.
void xerces_scan(benchmark::State &state, bool validate) {
  static const bool initialized = (xc::XMLPlatformUtils::Initialize(), true);
  (void)initialized;
  const std::string &text = document_text();
  CountingHandler handler;
  xc::SAX2XMLReader *reader = xc::XMLReaderFactory::createXMLReader();
  reader->setContentHandler(&handler);
  reader->setErrorHandler(&handler);
  reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, validate);
  reader->setFeature(xc::XMLUni::fgXercesDynamic, false);
  reader->setFeature(xc::XMLUni::fgXercesSchema, validate);
  reader->setFeature(xc::XMLUni::fgXercesLoadSchema, false);
  reader->setFeature(xc::XMLUni::fgXercesUseCachedGrammarInParse, validate);
  reader->setFeature(xc::XMLUni::fgXercesIdentityConstraintChecking, true);
  bool loaded = !validate || reader->loadGrammar(schema_path(static_cast<int>(state.range(0))).c_str(),
                                                 xc::Grammar::SchemaGrammarType, true) != nullptr;
  xc::MemBufInputSource input(reinterpret_cast<const XMLByte *>(text.data()), text.size(), "in.xml", false);
  if (loaded && handler.errors == 0) reader->parse(input);
  if (!loaded || handler.errors != 0) {
    state.SkipWithError(validate ? "document not valid for Xerces-C" : "document not read by Xerces-C");
  } else {
    for (auto _ : state) reader->parse(input);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  }
  delete reader;
}

void xerces_validating_scan(benchmark::State &state) { xerces_scan(state, true); }
void xerces_plain_scan(benchmark::State &state) { xerces_scan(state, false); }
#endif

constexpr const char *kPatternSchema =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
    "<xs:simpleType name='sku'><xs:restriction base='xs:string'><xs:pattern value='\\d{3}-[A-Z]{2}'/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name='email'><xs:restriction base='xs:string'><xs:pattern value='[\\w.]+@\\w+(\\.\\w+)+'/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name='phone'><xs:restriction base='xs:string'><xs:pattern value='\\+?\\d{1,3}( \\d{2,4}){2,3}'/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name='postcode'><xs:restriction base='xs:string'>"
    "<xs:pattern value='[A-Z]{1,2}\\d[A-Z\\d]? \\d[A-Z]{2}'/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name='name'><xs:restriction base='xs:string'>"
    "<xs:pattern value='\\p{Lu}\\p{Ll}+( \\p{Lu}\\p{Ll}+)*'/></xs:restriction></xs:simpleType>"
    "<xs:element name='people'><xs:complexType><xs:sequence>"
    "<xs:element name='person' maxOccurs='unbounded'><xs:complexType><xs:sequence>"
    "<xs:element name='name' type='name'/><xs:element name='email' type='email'/>"
    "<xs:element name='phone' type='phone'/><xs:element name='postcode' type='postcode'/></xs:sequence>"
    "<xs:attribute name='sku' type='sku' use='required'/></xs:complexType></xs:element>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

const std::string &pattern_document() {
  static const std::string text = [] {
    std::string out = "<people>";
    char record[320];
    for (int i = 0; i < 20000; ++i) {
      std::snprintf(record, sizeof record,
                    "<person sku='%03d-%c%c'><name>Ada Lovelace Byron</name><email>user.%d@example.org</email>"
                    "<phone>+44 20 %04d %04d</phone><postcode>SW%d %dAB</postcode></person>",
                    i % 1000, 'A' + i % 26, 'A' + (i / 26) % 26, i, i % 10000, (i * 7) % 10000, i % 10, i % 10);
      out += record;
    }
    return out + "</people>";
  }();
  return text;
}

void quorvel_validate_patterns(benchmark::State &state) {
  int status = 0;
  QuorvelXsd *xsd = quorvel_xsd_compile(kPatternSchema, std::char_traits<char>::length(kPatternSchema), &status);
  run_quorvel(state, xsd, status, pattern_document());
}

#if QUORVEL_HAVE_LIBXML2
void libxml2_validate_patterns(benchmark::State &state) {
  run_libxml2(state,
              xmlSchemaNewMemParserCtxt(kPatternSchema, static_cast<int>(std::char_traits<char>::length(kPatternSchema))),
              pattern_document());
}
#endif

}  // namespace

BENCHMARK(quorvel_validate)->Arg(0)->Arg(1)->ArgName("keys")->Unit(benchmark::kMillisecond);
#if QUORVEL_HAVE_LIBXML2
BENCHMARK(libxml2_validate)->Arg(0)->Arg(1)->ArgName("keys")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(quorvel_validate_patterns)->Unit(benchmark::kMillisecond);
#if QUORVEL_HAVE_LIBXML2
BENCHMARK(libxml2_validate_patterns)->Unit(benchmark::kMillisecond);
#endif
#if QUORVEL_HAVE_XERCES
BENCHMARK(xerces_validating_scan)->Arg(0)->Arg(1)->ArgName("keys")->Unit(benchmark::kMillisecond);
BENCHMARK(xerces_plain_scan)->Arg(0)->ArgName("keys")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
