// Schematron validators as the ISO skeleton compiles them to XSLT 1.0: one
// mode per pattern, each walking the whole document, with SVRL literal
// elements that repeat their namespace declarations and a location path
// written for every failed assertion. The argument is the number of
// patterns. Rows: this library's compile, its run of the compiled
// validator (warm), compile and run together; libxslt's compile (its XML
// parse included) and run in the same process; and Saxon-HE, when
// installed, run once per size through `java ... Transform -t -repeat:5`,
// whose figures become the row's counters (cold and warm compile, warm
// run: the last of the five) and its time (warm compile plus warm run).
// g++ 12 warns falsely about overlapping copies in string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <benchmark/benchmark.h>

#include <string>

#include "quorvel.h"
#include "saxon_times.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

// Five context shapes take turns by i % 5, and the number inside keeps each rule's text distinct:
// 7 gives 7 % 5 = 2, so a:item[a:price &gt; 7]. Predicates quote with apostrophes because
// validator() pastes the result into double-quoted attributes.
std::string rule_context(int i) {
  const std::string n = std::to_string(i);
  switch (i % 5) {
    case 0: return "a:item[@kind='k" + n + "']";
    case 1: return "a:order/a:line[@code='c" + n + "']";
    case 2: return "a:item[a:price &gt; " + n + "]";
    case 3: return "a:section[@id='s" + n + "']//a:para";
    default: return "a:*[@ref='r" + n + "']";
  }
}

std::string validator(int patterns) {
  const std::string svrl = "xmlns:svrl=\"http://purl.oclc.org/dsdl/svrl\"";
  // The "path" template writes one step per ancestor-or-self node in document order, numbered
  // among the siblings of the same name, so the third item of the document gives
  // /a:doc[1]/a:item[3]. It emits only text, which lets a failed assertion call it inside
  // xsl:attribute.
  std::string text = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                     "xmlns:a=\"urn:a\" exclude-result-prefixes=\"a\">\n"
                     "<xsl:output method=\"xml\" indent=\"no\"/>\n"
                     "<xsl:template match=\"*\" mode=\"path\"><xsl:for-each select=\"ancestor-or-self::*\">"
                     "/<xsl:value-of select=\"name()\"/>[<xsl:value-of select=\"1 + count(preceding-sibling::*"
                     "[name() = name(current())])\"/>]</xsl:for-each></xsl:template>\n"
                     "<xsl:template match=\"/\"><svrl:schematron-output " + svrl + ">";
  // The root template has no mode, so selecting "/" in mode M<i> falls to the built-in rule, which
  // goes on to the document element in the same mode. That starts one full walk per pattern.
  for (int i = 0; i < patterns; ++i)
    text += "<svrl:active-pattern id=\"p" + std::to_string(i) + "\"/><xsl:apply-templates select=\"/\" mode=\"M" +
            std::to_string(i) + "\"/>";
  text += "</svrl:schematron-output></xsl:template>\n";
  for (int i = 0; i < patterns; ++i) {
    const std::string mode = "M" + std::to_string(i), context = rule_context(i);
    // Priority 1000 lets the rule win over the -2 fallback wherever its context matches. Both
    // templates then apply to the child elements in the same mode, so a match doesn't end the walk
    // below it.
    text += "<xsl:template match=\"" + context + "\" priority=\"1000\" mode=\"" + mode + "\"><svrl:fired-rule " +
            svrl + " context=\"" + context + "\"/><xsl:choose><xsl:when test=\"@id or a:name\"/><xsl:otherwise>"
            "<svrl:failed-assert " + svrl + " test=\"@id or a:name\"><xsl:attribute name=\"location\">"
            "<xsl:apply-templates select=\".\" mode=\"path\"/></xsl:attribute><svrl:text>rule " +
            std::to_string(i) + ": missing id</svrl:text></svrl:failed-assert></xsl:otherwise></xsl:choose>"
            "<xsl:apply-templates select=\"*\" mode=\"" + mode + "\"/></xsl:template>\n"
            "<xsl:template match=\"text()\" priority=\"-1\" mode=\"" + mode + "\"/>\n"
            "<xsl:template match=\"@*|node()\" priority=\"-2\" mode=\"" + mode +
            "\"><xsl:apply-templates select=\"*\" mode=\"" + mode + "\"/></xsl:template>\n";
  }
  return text + "</xsl:stylesheet>\n";
}

// A document with something for most rules: 100 groups of items, orders,
// sections and references.
std::string document() {
  std::string text = "<a:doc xmlns:a=\"urn:a\">";
  for (int i = 0; i < 100; ++i) {
    // Numbers run from 0 to 693 in sevens. An equality rule therefore finds a node only if its own
    // number is one of these: rule 35 matches the item of group 5, while rule 40 matches nothing.
    // Price rules match every item above their number, so rules from 694 up only walk.
    const std::string n = std::to_string(i * 7);
    // Items of odd groups carry an id and pass the assertion; items of even groups, and the lines,
    // paras and entries, have none and fail it when a rule matches them.
    text += "<a:item kind=\"k" + n + "\"" + (i % 2 ? " id=\"i" + n + "\"" : std::string()) + "><a:price>" + n +
            "</a:price></a:item><a:order><a:line code=\"c" + n + "\"/></a:order><a:section id=\"s" + n +
            "\"><a:para>p</a:para></a:section><a:entry ref=\"r" + n + "\"/>";
  }
  return text + "</a:doc>";
}

// Built on the first call and kept until the process ends, so every engine reads the same bytes
// and the reference stays valid.
const std::string &source_text() {
  static const std::string text = document();
  return text;
}

// The caller frees the document with quorvel_document_free and must check for null before applying
// a stylesheet to it.
QuorvelDocument *parse_source() {
  const std::string &text = source_text();
  return quorvel_parse_string(text.data(), text.size(), nullptr);
}

void BM_QuorvelValidatorCompile(benchmark::State &state) {
  const std::string text = validator(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
    if (!xslt) {
      state.SkipWithError("the validator did not compile");
      break;
    }
    // Freed inside the loop, so teardown counts towards the time and stylesheets don't pile up
    // over the iterations.
    quorvel_xslt_free(xslt);
  }
  // The Complexity(oN) fit in the registration needs this size; without it there is nothing to
  // plot the times against.
  state.SetComplexityN(state.range(0));
}

void BM_QuorvelValidatorRun(benchmark::State &state) {
  const std::string text = validator(static_cast<int>(state.range(0)));
  QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
  QuorvelDocument *source = parse_source();
  if (!xslt || !source) state.SkipWithError("the validator or its document did not load");
  for (auto _ : state) {
    // SkipWithError doesn't leave the function, so this check keeps a null from reaching the apply
    // call while the frees after the loop still run.
    if (!xslt || !source) break;
    char *out = quorvel_xslt_apply_string(xslt, source);
    if (!out) {
      state.SkipWithError("the validator failed");
      break;
    }
    quorvel_free_string(out);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  state.SetComplexityN(state.range(0));
}

// The source is parsed once, outside the timing; each iteration compiles, applies and frees.
void BM_QuorvelValidatorCompileAndRun(benchmark::State &state) {
  const std::string text = validator(static_cast<int>(state.range(0)));
  QuorvelDocument *source = parse_source();
  for (auto _ : state) {
    QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
    char *out = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
    // Released before the result is tested, so the failure path keeps no stylesheet. The output
    // string is a separate allocation and is freed on its own.
    quorvel_xslt_free(xslt);
    if (!out) {
      state.SkipWithError("the validator failed");
      break;
    }
    quorvel_free_string(out);
  }
  quorvel_document_free(source);
}

// Starts with an arrow so that it chains onto BENCHMARK(...), and has no semicolon so that more
// options can follow. Each size is four times the last: linear cost shows as fourfold times,
// quadratic as sixteenfold.
#define VALIDATOR_SIZES ->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_QuorvelValidatorCompile) VALIDATOR_SIZES->Complexity(benchmark::oN);
BENCHMARK(BM_QuorvelValidatorRun) VALIDATOR_SIZES->Complexity(benchmark::oN);
BENCHMARK(BM_QuorvelValidatorCompileAndRun) VALIDATOR_SIZES;

#ifdef QUORVEL_HAVE_LIBXSLT

void BM_LibxsltValidatorCompile(benchmark::State &state) {
  const std::string text = validator(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "validator.xsl", nullptr, 0);
    xsltStylesheetPtr sheet = doc ? xsltParseStylesheetDoc(doc) : nullptr;
    if (!sheet) {
      // A stylesheet that compiled owns its document, and xsltFreeStylesheet releases both. After
      // a failure the document still belongs to the caller; if the parse itself failed this is
      // xmlFreeDoc(NULL), which does nothing.
      xmlFreeDoc(doc);
      state.SkipWithError("libxslt did not compile the validator");
      break;
    }
    xsltFreeStylesheet(sheet);
  }
}

void BM_LibxsltValidatorRun(benchmark::State &state) {
  const std::string text = validator(static_cast<int>(state.range(0)));
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "validator.xsl", nullptr, 0);
  xsltStylesheetPtr sheet = doc ? xsltParseStylesheetDoc(doc) : nullptr;
  const std::string &source_xml = source_text();
  xmlDocPtr source = xmlReadMemory(source_xml.data(), static_cast<int>(source_xml.size()), "in.xml", nullptr, 0);
  if (!sheet || !source) state.SkipWithError("libxslt did not load the validator");
  for (auto _ : state) {
    if (!sheet || !source) break;
    // The timed work ends with a result tree; turning it into text isn't part of this row.
    xmlDocPtr result = xsltApplyStylesheet(sheet, source, nullptr);
    benchmark::DoNotOptimize(result);
    xmlFreeDoc(result);
  }
  xmlFreeDoc(source);
  // Free one or the other, never both: the stylesheet already owns doc once it has compiled.
  if (sheet)
    xsltFreeStylesheet(sheet);
  else
    xmlFreeDoc(doc);
}

BENCHMARK(BM_LibxsltValidatorCompile) VALIDATOR_SIZES;
BENCHMARK(BM_LibxsltValidatorRun) VALIDATOR_SIZES;

#endif

void BM_SaxonValidator(benchmark::State &state) {
  if (!qvbench::saxon_installed()) {
    state.SkipWithError("Saxon-HE is not installed");
    return;
  }
  const std::string sheet = validator(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const qvbench::SaxonTimes times = qvbench::saxon_times(sheet, source_text());
    // A negative figure means that time wasn't obtained, and it must not reach the counters or the
    // manual time.
    if (times.compile_warm < 0 || times.run_warm < 0) {
      state.SkipWithError("Saxon-HE did not report its times");
      break;
    }
    state.counters["compile_cold_ms"] = times.compile_cold;
    state.counters["compile_warm_ms"] = times.compile_warm;
    state.counters["run_warm_ms"] = times.run_warm;
    // The figures are milliseconds and SetIterationTime takes seconds: 40 to compile and 60 to run
    // become 0.1.
    state.SetIterationTime((times.compile_warm + times.run_warm) / 1000.0);
  }
}

// Manual time leaves the Java start-up out of the row, and a single iteration keeps it to one
// saxon_times call per size.
BENCHMARK(BM_SaxonValidator) VALIDATOR_SIZES->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
