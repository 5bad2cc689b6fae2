// String arguments written as one child step (`concat(loc, '|')`,
// `translate(loc, ' ', '_')`, `contains(name, 'a')`) in XSLT 1.0: the
// string value of the first such child, or "" without one. Generated
// elements with zero to three such children among text, comments,
// processing instructions, other elements, nested markup and elements of
// the same local name in a namespace; each row is also computed through
// string(), which takes the whole node-set, and the step alone is written
// as xsl:value-of and as xsl:sort keys. Every result is compared with
// xsltproc's.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xsltproc_oracle.h"

namespace {

// Each expression, then the same through string(); STEP is the child step.
const char *const kExpressions[] = {
    "concat(STEP, '|', @n)",
    "translate(STEP, ' ', '_')",
    "contains(STEP, 'b')",
    "starts-with(STEP, 'a')",
    "substring-before(STEP, ' ')",
    "string-length(STEP)",
    "normalize-space(STEP)",
    "concat(STEP, '/', STEP)",
};

const char *const kSteps[] = {"loc", "p:loc", "other", "absent"};

std::string stylesheet() {
  std::string rows;
  for (const char *step : kSteps)
    for (const char *expression : kExpressions) {
      std::string text = expression, through_string = expression;
      for (size_t at; (at = text.find("STEP")) != std::string::npos;) text.replace(at, 4, step);
      // The second written with its axis.
      if (size_t at = text.find("'/', "); at != std::string::npos) text.insert(at + 5, "child::");
      for (size_t at; (at = through_string.find("STEP")) != std::string::npos;)
        through_string.replace(at, 4, std::string("string(") + step + ")");
      rows += "<xsl:value-of select=\"" + text + "\"/>=<xsl:value-of select=\"" + through_string + "\"/>;";
    }
  // The step alone as xsl:value-of and as a sort key of the elements.
  for (const char *step : kSteps)
    rows += std::string("v<xsl:value-of select='") + step + "'/>;s<xsl:for-each select='../*'><xsl:sort select='" +
            step + "'/><xsl:sort select='" + step + "' order='descending'/><xsl:value-of select='@n'/>,</xsl:for-each>;";
  return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:p='urn:p'>"
         "<xsl:output method='text'/><xsl:template match='/'><xsl:for-each select='//*'>[" +
         rows + "]</xsl:for-each></xsl:template></xsl:stylesheet>";
}

std::string document(unsigned seed) {
  std::mt19937 random(seed);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const char *const kChildren[] = {"<loc>a b</loc>", "<loc>b<i>c d</i></loc>", "<loc/>", "<p:loc>p q</p:loc>",
                                   "<loc xmlns='urn:p'>in p</loc>", "<other>o</other>", "text", "<!--c-->",
                                   "<?pi x?>", "<loc>  ab  </loc>"};
  std::string out = "<r xmlns:p='urn:p'>";
  for (int e = 0; e < 8; ++e) {
    out += "<e n='" + std::to_string(e) + "'>";
    for (int c = below(5); c > 0; --c) out += kChildren[below(sizeof kChildren / sizeof kChildren[0])];
    out += "</e>";
  }
  return out + "</r>";
}

TEST(ChildStepStrings, FirstChildTextAsXsltprocGivesIt) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  std::string xsl = folder.write("s.xsl", stylesheet());
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::string xml = folder.write("d.xml", document(seed));
    std::string expected = xslttest::xsltproc_result(xsl, xml);
    ASSERT_FALSE(expected.empty()) << xsl << "\n" << xslttest::read_text_file(xsl);
    EXPECT_EQ(xslttest::library_result(xsl, xml), expected) << xslttest::read_text_file(xml);
  }
}

}  // namespace
