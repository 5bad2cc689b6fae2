// XML Schema: compiling DocBook 5's docbook.xsd (from the Debian package
// docbook5-xml) and a small schema of a few declarations, and checking values against a pattern-restricted type and
// against xs:dateTime, with libxml2 as the peer figure.
#include <benchmark/benchmark.h>

#include <string>

#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXML2
#include <libxml/xmlschemas.h>
#include <libxml/xmlschemastypes.h>
#endif

namespace {

// Times two kinds of work, turning schema text into a compiled schema and checking short strings
// against one simple type, and the libxml2 half runs only when it is built in. Both libraries read
// the same constants below, so a changed schema, pattern or sample value changes both sides of a
// comparison. The compile benchmarks build and free a schema in every iteration, so the release is
// part of their time. The check benchmarks set up once before the loop and time batches of kChecks
// calls.
constexpr const char *kDocbook = "/usr/share/xml/docbook/schema/xsd/5.0/docbook.xsd";
constexpr int64_t kChecks = 1000000;
constexpr const char *kPattern = "[A-Z]{2}-\\d{4}(-[a-z]+)?";
// Four entries, so `i & 3` cycles through them evenly; another count needs another index
// expression. Against kPattern the first two match, while the lower-case prefix and the fifth
// digit fail, so half the checks are rejections.
const char *const kCodes[] = {"AB-1234", "XY-0001-draft", "ab-1234", "AB-12345"};
// Three are valid: 2024 is a leap year, so February 29 exists, and +05:30 is a legal offset. Month
// 13 makes the third invalid.
const char *const kDateTimes[] = {"2024-02-29T12:30:15.25", "1999-12-31T23:59:59Z", "2024-13-01T00:00:00",
                                  "2024-01-01T12:00:00+05:30"};

constexpr const char *kSmallSchema =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
    "<xs:simpleType name='code'><xs:restriction base='xs:string'><xs:maxLength value='8'/></xs:restriction>"
    "</xs:simpleType><xs:element name='order'><xs:complexType><xs:sequence>"
    "<xs:element name='item' type='code' maxOccurs='unbounded'/></xs:sequence>"
    "<xs:attribute name='id' type='xs:int' use='required'/></xs:complexType></xs:element></xs:schema>";

// Opens the schema and closes it at once, just to learn whether it can be read. On failure the run
// is already marked as skipped, so a caller only has to return before its timing loop.
bool docbook_present(benchmark::State &state) {
  if (FILE *f = std::fopen(kDocbook, "rb")) {
    std::fclose(f);
    return true;
  }
  state.SkipWithError("docbook5-xml is not installed");
  return false;
}

}  // namespace

static void BM_XsdCompileDocbook(benchmark::State &state) {
  if (!docbook_present(state)) return;
  for (auto _ : state) {
    int status = 0;
    QuorvelXsd *xsd = quorvel_xsd_compile_file(kDocbook, &status);
    // The message is read from the handle, so this has to come before the free below.
    if (status != 0) state.SkipWithError(quorvel_xsd_error(xsd) ? quorvel_xsd_error(xsd) : "compile failed");
    quorvel_xsd_free(xsd);
  }
}
BENCHMARK(BM_XsdCompileDocbook)->Unit(benchmark::kMillisecond);

static void BM_XsdCompileSmall(benchmark::State &state) {
  // Built outside the loop so that measuring and copying the literal is not timed.
  const std::string text = kSmallSchema;
  for (auto _ : state) {
    int status = 0;
    QuorvelXsd *xsd = quorvel_xsd_compile(text.data(), text.size(), &status);
    if (status != 0) state.SkipWithError(quorvel_xsd_error(xsd) ? quorvel_xsd_error(xsd) : "compile failed");
    quorvel_xsd_free(xsd);
  }
}
BENCHMARK(BM_XsdCompileSmall)->Unit(benchmark::kMicrosecond);

static void BM_XsdPatternChecks(benchmark::State &state) {
  // The pattern goes into a single-quoted attribute unescaped, which works because it holds no
  // quote, ampersand or less-than sign.
  std::string text = std::string("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:simpleType name='code'>"
                                 "<xs:restriction base='xs:string'><xs:pattern value='") +
                     kPattern + "'/></xs:restriction></xs:simpleType></xs:schema>";
  QuorvelXsd *xsd = quorvel_xsd_compile(text.data(), text.size(), nullptr);
  for (auto _ : state) {
    int valid = 0;
    for (int64_t i = 0; i < kChecks; ++i) valid += quorvel_xsd_simple_valid(xsd, "code", kCodes[i & 3]);
    benchmark::DoNotOptimize(valid);
  }
  // Counts single checks, not batches: 10 iterations report 10,000,000 items.
  state.SetItemsProcessed(state.iterations() * kChecks);
  quorvel_xsd_free(xsd);
}
BENCHMARK(BM_XsdPatternChecks)->Unit(benchmark::kMillisecond);

static void BM_XsdDateTimeChecks(benchmark::State &state) {
  for (auto _ : state) {
    int valid = 0;
    for (int64_t i = 0; i < kChecks; ++i) valid += quorvel_xsd_builtin_valid("xs:dateTime", kDateTimes[i & 3]);
    benchmark::DoNotOptimize(valid);
  }
  state.SetItemsProcessed(state.iterations() * kChecks);
}
BENCHMARK(BM_XsdDateTimeChecks)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_HAVE_LIBXML2
static void BM_Libxml2SchemaParseDocbook(benchmark::State &state) {
  if (!docbook_present(state)) return;
  // Called before the loop to keep the library's global setup out of the first iteration.
  xmlInitParser();
  for (auto _ : state) {
    xmlSchemaParserCtxtPtr context = xmlSchemaNewParserCtxt(kDocbook);
    xmlSchemaPtr schema = xmlSchemaParse(context);
    if (!schema) state.SkipWithError("xmlSchemaParse failed");
    xmlSchemaFree(schema);
    xmlSchemaFreeParserCtxt(context);
  }
}
BENCHMARK(BM_Libxml2SchemaParseDocbook)->Unit(benchmark::kMillisecond);

static void BM_Libxml2SchemaParseSmall(benchmark::State &state) {
  xmlInitParser();
  const std::string text = kSmallSchema;
  for (auto _ : state) {
    xmlSchemaParserCtxtPtr context = xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
    xmlSchemaPtr schema = xmlSchemaParse(context);
    if (!schema) state.SkipWithError("xmlSchemaParse failed");
    xmlSchemaFree(schema);
    xmlSchemaFreeParserCtxt(context);
  }
}
BENCHMARK(BM_Libxml2SchemaParseSmall)->Unit(benchmark::kMicrosecond);

static void BM_Libxml2PatternChecks(benchmark::State &state) {
  xmlSchemaInitTypes();
  xmlSchemaTypePtr string_type = xmlSchemaGetBuiltInType(XML_SCHEMAS_STRING);
  xmlSchemaFacetPtr facet = xmlSchemaNewFacet();
  facet->type = XML_SCHEMA_FACET_PATTERN;
  // The facet needs its own heap copy, because xmlSchemaFreeFacet frees the value along with the
  // facet.
  facet->value = xmlStrdup(reinterpret_cast<const xmlChar *>(kPattern));
  // Nothing is parsed through this context and the name is not opened as a file; it only serves
  // the facet check, which compiles the pattern.
  xmlSchemaParserCtxtPtr context = xmlSchemaNewParserCtxt("pattern");
  if (xmlSchemaCheckFacet(facet, string_type, context, nullptr) != 0) state.SkipWithError("facet did not compile");
  for (auto _ : state) {
    int valid = 0;
    for (int64_t i = 0; i < kChecks; ++i) {
      const xmlChar *value = reinterpret_cast<const xmlChar *>(kCodes[i & 3]);
      // Both calls return 0 for a valid value, so each pass adds 1 or 0 and a batch ends at
      // 500,000.
      valid += xmlSchemaValidatePredefinedType(string_type, value, nullptr) == 0 &&
               xmlSchemaValidateFacet(string_type, facet, value, nullptr) == 0;
    }
    benchmark::DoNotOptimize(valid);
  }
  state.SetItemsProcessed(state.iterations() * kChecks);
  xmlSchemaFreeFacet(facet);
  xmlSchemaFreeParserCtxt(context);
}
BENCHMARK(BM_Libxml2PatternChecks)->Unit(benchmark::kMillisecond);

static void BM_Libxml2DateTimeChecks(benchmark::State &state) {
  xmlSchemaInitTypes();
  // The built-in type belongs to the library, so it is not freed here.
  xmlSchemaTypePtr type = xmlSchemaGetBuiltInType(XML_SCHEMAS_DATETIME);
  for (auto _ : state) {
    int valid = 0;
    for (int64_t i = 0; i < kChecks; ++i)
      valid += xmlSchemaValidatePredefinedType(type, reinterpret_cast<const xmlChar *>(kDateTimes[i & 3]), nullptr) == 0;
    benchmark::DoNotOptimize(valid);
  }
  state.SetItemsProcessed(state.iterations() * kChecks);
}
BENCHMARK(BM_Libxml2DateTimeChecks)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_MAIN();
