// Compiling stylesheets when memory runs out: every failing allocation
// gives NULL or a stylesheet, with nothing leaked (the sanitizer build
// checks) and nothing left half-linked.
#include <gtest/gtest.h>

#include "support/alloc_failure.h"
#include "xslt_fixture.h"

namespace {

// Parses one stylesheet text that packs in many kinds of declaration, once normally and then
// repeatedly under qvtest::run_with_alloc_failures, and inspects whatever stylesheet each attempt
// returns. The callback drops its handle at the end of each attempt, so nothing carries over to
// the next.
TEST(XsltAllocFailure, EveryFailureGivesNullOrAStylesheet) {
  std::string text = xslttest::stylesheet(
      "<xsl:output method=\"xml\" cdata-section-elements=\"a b\" use-character-maps=\"cm\"/>"
      "<xsl:strip-space elements=\"a b\"/><xsl:decimal-format name=\"p:f\" xmlns:p=\"urn:p\"/>"
      "<xsl:attribute-set name=\"s\" use-attribute-sets=\"t\"><xsl:attribute name=\"x\">1</xsl:attribute>"
      "</xsl:attribute-set><xsl:attribute-set name=\"t\"/><xsl:character-map name=\"cm\"><xsl:output-character character=\"a\" string=\"b\"/>"
      "</xsl:character-map><xsl:key name=\"k\" match=\"a/b\" use=\"@c\"/>"
      "<xsl:accumulator name=\"acc\" initial-value=\"0\"><xsl:accumulator-rule match=\"a\" select=\"1\"/>"
      "</xsl:accumulator><xsl:mode use-accumulators=\"acc\"/><xsl:namespace-alias stylesheet-prefix=\"a\" "
      "result-prefix=\"b\"/><xsl:variable name=\"g\" select=\"1\"/>"
      "<xsl:template match=\"a | b/c[@d] | item[@type='x']\" name=\"t\" xmlns:q=\"urn:q\">"
      "<out q:a=\"{.}\" xsl:use-attribute-sets=\"s\"><xsl:for-each select=\"*\"><xsl:sort select=\"@k\"/>"
      "<xsl:value-of select=\"@id\"/></xsl:for-each><xsl:number count=\"a\"/>"
      "<xsl:for-each-group select=\"a\" group-starting-with=\"b\"/><xsl:unknown version=\"4.0\"><xsl:fallback>f</xsl:fallback>"
      "</xsl:unknown></out></xsl:template><xsl:template match=\"c\" mode=\"m\" priority=\"2\"/>",
      "1.0", "exclude-result-prefixes=\"q\"");
  // With memory available the text has to parse. The callback accepts null, so a text that was
  // simply invalid would otherwise pass unnoticed.
  ASSERT_NE(xslttest::parse(text), nullptr);
  long points = qvtest::run_with_alloc_failures([&](long) {
    xslttest::XsltPtr xslt = xslttest::parse(text);
    if (xslt) {
      const XsltCompiledStylesheet *sheet = xslt->stylesheet;
      // Each slot below template_count must hold a template. A count raised before its pointer was
      // stored would show up here as null.
      for (size_t m = 0; m < sheet->mode_count; ++m)
        for (size_t i = 0; i < sheet->modes[m].template_count; ++i) EXPECT_NE(sheet->modes[m].templates[i], nullptr);
    }
  });
  // Guards against a run that tried hardly any failures and so checked little.
  EXPECT_GT(points, 50);
}

}  // namespace
