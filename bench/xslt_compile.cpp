// Compiling a generated stylesheet: templates matching plain names,
// attribute keys, paths and predicates, each with a small body, beside
// libxslt compiling the same text (its XML parse included, as
// quorvel_xslt_parse includes its own) in the same run. The argument is the
// number of templates; the complexity fit shows how compiling grows with
// the stylesheet's size.
#include <benchmark/benchmark.h>

#include <string>

#include "quorvel.h"

#ifdef QUORVEL_HAVE_LIBXSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>
#endif

namespace {

std::string generated_stylesheet(int templates) {
  std::string text =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
      "<xsl:key name=\"by-id\" match=\"item\" use=\"@id\"/>\n";
  for (int i = 0; i < templates; ++i) {
    std::string n = std::to_string(i);
    std::string match;
    switch (i % 4) {
      case 0: match = "name" + n; break;
      case 1: match = "item[@type='t" + n + "']"; break;
      case 2: match = "section/para" + n; break;
      default: match = "entry[@n &gt; " + n + "] | note" + n; break;
    }
    text += "<xsl:template match=\"" + match + "\"";
    if (i % 10 == 0) text += " name=\"named" + n + "\"";
    if (i % 7 == 0) text += " mode=\"m" + std::to_string(i % 3) + "\"";
    text += "><div class=\"c" + n + "\"><xsl:if test=\"@x = " + n +
            "\"><xsl:value-of select=\"@id\"/></xsl:if><xsl:apply-templates select=\"*[position() &lt; 3]\"/>"
            "<xsl:for-each select=\"child" + n + "\"><xsl:sort select=\"@k\"/><xsl:value-of select=\".\"/>"
            "</xsl:for-each></div></xsl:template>\n";
  }
  return text + "</xsl:stylesheet>\n";
}

void BM_QuorvelCompile(benchmark::State &state) {
  const std::string text = generated_stylesheet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
    if (!xslt) {
      state.SkipWithError("the stylesheet did not compile");
      break;
    }
    quorvel_xslt_free(xslt);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QuorvelCompile)->RangeMultiplier(4)->Range(250, 4000)->Complexity(benchmark::oN);

#ifdef QUORVEL_HAVE_LIBXSLT
void BM_LibxsltCompile(benchmark::State &state) {
  const std::string text = generated_stylesheet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xsl", nullptr, 0);
    xsltStylesheetPtr sheet = doc ? xsltParseStylesheetDoc(doc) : nullptr;
    if (!sheet) {
      xmlFreeDoc(doc);
      state.SkipWithError("libxslt did not compile the stylesheet");
      break;
    }
    xsltFreeStylesheet(sheet);  // frees the document too
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LibxsltCompile)->RangeMultiplier(4)->Range(250, 4000)->Complexity(benchmark::oN);
#endif

}  // namespace

BENCHMARK_MAIN();
