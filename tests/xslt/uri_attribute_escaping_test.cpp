// URI attributes under the html method (escape-uri-attributes): by default
// a link's non-ASCII characters are put into normalization form C, then
// written as %-escaped UTF-8 bytes; "no" (also spelled false or 0) writes
// the value as it stands, normalization included. Other attributes are
// never escaped. Expected texts were checked against Saxon-HE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_run.h"

namespace {

using namespace xslttest;

// "a" followed by COMBINING RING ABOVE (NFC: U+00E5), then U+FB4F, whose
// normal form is itself.
constexpr const char *kDecomposed = "a\xCC\x8A/\xEF\xAD\x8F";

struct UriCase {
  const char *label;
  const char *output;    // the xsl:output declaration
  const char *wrapper;   // an element around the result ("" for none); "%" stands for the content
  const char *expected;  // the anchor's start tag
};

std::string link_body() {
  return std::string("<a href=\"http://x.example/") + kDecomposed + "?q=1\" title=\"" + kDecomposed + "\">t</a>";
}

TEST(UriAttributeEscaping, NormalizesThenEscapesUnlessTurnedOff) {
  const std::string raw_title = std::string(" title=\"") + kDecomposed + "\"";
  const std::vector<UriCase> cases = {
      {"default escapes in form C", "<xsl:output method=\"html\"/>", "",
       "<a href=\"http://x.example/%C3%A5/%EF%AD%8F?q=1\""},
      {"yes escapes in form C", "<xsl:output method=\"html\" escape-uri-attributes=\"yes\"/>", "",
       "<a href=\"http://x.example/%C3%A5/%EF%AD%8F?q=1\""},
      {"no keeps the value", "<xsl:output method=\"html\" escape-uri-attributes=\"no\"/>", "",
       "<a href=\"http://x.example/a\xCC\x8A/\xEF\xAD\x8F?q=1\""},
      {"false keeps the value", "<xsl:output method=\"html\" escape-uri-attributes=\" false \"/>", "",
       "<a href=\"http://x.example/a\xCC\x8A/\xEF\xAD\x8F?q=1\""},
      {"result-document without href sets it for the principal result", "<xsl:output method=\"html\"/>",
       "<xsl:result-document escape-uri-attributes=\"no\">%</xsl:result-document>",
       "<a href=\"http://x.example/a\xCC\x8A/\xEF\xAD\x8F?q=1\""},
  };
  for (const UriCase &c : cases) {
    std::string body = "<html><body>" + link_body() + "</body></html>";
    std::string wrapper = c.wrapper;
    if (const size_t at = wrapper.find('%'); at != std::string::npos) body = wrapper.replace(at, 1, body);
    const std::string text =
        apply_text(stylesheet(std::string(c.output) + "<xsl:template match=\"/\">" + body + "</xsl:template>", "3.0"),
                   "<r/>");
    EXPECT_NE(text.find(std::string(c.expected) + raw_title + ">t</a>"), std::string::npos) << c.label << "\n"
                                                                                            << text;
  }
}

// The xml method never escapes or normalizes.
TEST(UriAttributeEscaping, XmlMethodLeavesLinksAlone) {
  const std::string text = apply_text(
      stylesheet("<xsl:output method=\"xml\"/><xsl:template match=\"/\">" + link_body() + "</xsl:template>", "3.0"),
      "<r/>");
  EXPECT_NE(text.find(std::string("href=\"http://x.example/") + kDecomposed + "?q=1\""), std::string::npos) << text;
}

}  // namespace
