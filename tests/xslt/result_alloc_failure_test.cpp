// Transforms that build results with computed names, namespaces, comments,
// instructions and serialized output settings when memory runs out: every
// failing allocation gives NULL or a result that still parses, and leaks
// nothing (the sanitizer build checks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/alloc_failure.h"
#include "transform_helpers.h"

namespace {

// Applies one stylesheet to one document repeatedly while allocations are made to fail, and checks
// that the output it does get is still usable. The stylesheet and the source are parsed once, and
// a normal run must succeed before the failures start. The failing runs then collect the texts
// they produce, and these are parsed after the last of them.
void check_under_failures(const std::string &sheet_text, const std::string &source, bool xml = true) {
  xslttest::XsltPtr xslt = xslttest::parse(sheet_text);
  xslttest::DocumentPtr doc = xslttest::parse_document(source);
  ASSERT_NE(xslt, nullptr);
  ASSERT_NE(doc, nullptr);
  char *expected_text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  ASSERT_NE(expected_text, nullptr);
  std::string expected(expected_text);
  quorvel_free_string(expected_text);
  std::vector<std::string> texts;
  long points = qvtest::run_with_alloc_failures([&](long) {
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    if (text) texts.emplace_back(text);
    quorvel_free_string(text);
    // Also builds the result as a document, a second path beside the string one. NULL is an
    // allowed answer, so nothing is asserted.
    xslttest::DocumentPtr result(quorvel_xslt_apply(xslt.get(), doc.get()));
  });
  // Guards against a run that passes because hardly any allocation was reached.
  EXPECT_GT(points, 10);
  if (!xml) return;
  // Parsing waits until the failures are over, so a null here points at the text and not at a
  // failed allocation.
  for (const std::string &text : texts) EXPECT_NE(xslttest::parse_document(text), nullptr) << text;
}

TEST(XsltResultAllocFailure, ResultInstructions) {
  // The comment text c-- and the instruction text d?> can't stand in XML as they are, so spaces
  // have to be inserted. The attribute has a namespace but no prefix, so one must be made up. The
  // empty w is dropped by xsl:where-populated, which needs version 3.0.
  check_under_failures(
      xslttest::stylesheet("<xsl:template match=\"/\"><out><xsl:element name=\"{name(/*)}\" namespace=\"urn:e\">"
                           "<xsl:attribute name=\"a\" namespace=\"urn:a\">v<xsl:value-of select=\"/r\"/>"
                           "</xsl:attribute><xsl:namespace name=\"n\">urn:n</xsl:namespace><xsl:comment>c--</xsl:comment>"
                           "<xsl:processing-instruction name=\"p\">d?&gt;</xsl:processing-instruction>"
                           "<xsl:sequence select=\"(1, 2)\"/>"
                           "</xsl:element><xsl:where-populated><w/></xsl:where-populated></out></xsl:template>",
                           "3.0"),
      "<r>text</r>");
}

TEST(XsltResultAllocFailure, OutputSettings) {
  // é is outside US-ASCII and has to become a character reference, while the character map turns a
  // into b in text and attribute values.
  check_under_failures(
      xslttest::stylesheet("<xsl:output encoding=\"us-ascii\" doctype-system=\"x.dtd\" use-character-maps=\"m\"/>"
                           "<xsl:character-map name=\"m\"><xsl:output-character character=\"a\" string=\"b\"/>"
                           "</xsl:character-map><xsl:template match=\"/\"><out a=\"a\">a\xC3\xA9</out></xsl:template>",
                           "2.0"),
      "<r/>");
  // With no xsl:output, a root element named html selects the html method, whose output need not
  // be well-formed XML, so the parse check is off.
  check_under_failures(xslttest::stylesheet("<xsl:template match=\"/\"><html><head/><body>x</body></html>"
                                            "</xsl:template>"),
                       "<r/>", false);
  check_under_failures(xslttest::stylesheet("<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>"
                                            "<xsl:template match=\"/\">a<b>\xE2\x82\xAC</b></xsl:template>"),
                       "<r/>", false);
}

}  // namespace
