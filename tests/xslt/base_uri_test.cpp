// base-uri() of source nodes in a transform: xml:base attributes of the
// node and its ancestors resolved one into the next (RFC 3986), the node's
// own element for attributes, text, comments and instructions, the empty
// sequence where no base is known; results typed xs:anyURI, as are those
// of resolve-uri(). Expected values checked against Saxon-HE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_run.h"

namespace {

using namespace xslttest;

struct BaseCase {
  const char *label;
  const char *select;
  const char *expected;
};

constexpr char kSource[] =
    "<doc xml:base=\"http://www.example.com/xml/\"><str1 xml:base=\"sub/\"><s attr2=\"x\">a</s></str1>"
    "<str2 xml:base=\"/abs/\"><s xml:base=\"../up/f.xml\"/></str2><!--c--><?pi x?></doc>";

const std::vector<BaseCase> &cases() {
  static const std::vector<BaseCase> table = {
      {"element with xml:base", "base-uri(/doc)", "http://www.example.com/xml/"},
      {"nested relative xml:base", "base-uri(//str1/s)", "http://www.example.com/xml/sub/"},
      {"attribute takes its element's", "base-uri(//@attr2)", "http://www.example.com/xml/sub/"},
      {"text takes its parent's", "base-uri(//str1/s/text())", "http://www.example.com/xml/sub/"},
      {"comment", "base-uri(//comment())", "http://www.example.com/xml/"},
      {"processing instruction", "base-uri(//processing-instruction())", "http://www.example.com/xml/"},
      {"dot segments removed", "base-uri(//str2/s)", "http://www.example.com/up/f.xml"},
      {"context item", "string(/doc/str1/base-uri())", "http://www.example.com/xml/sub/"},
      {"empty argument", "count(base-uri(()))", "0"},
      {"document read from text has none", "count(base-uri(/))", "0"},
      {"typed xs:anyURI", "base-uri(/doc) instance of xs:anyURI", "true"},
      {"resolve-uri typed xs:anyURI", "resolve-uri('a', 'http://x/y/') instance of xs:anyURI", "true"},
      {"absolute reference typed too", "resolve-uri('http://z/', 'http://x/') instance of xs:anyURI", "true"},
  };
  return table;
}

TEST(BaseUri, SourceNodesGiveTheirBase) {
  for (const BaseCase &c : cases()) {
    const std::string sheet = stylesheet(
        std::string("<xsl:template match=\"/\"><o><xsl:value-of select=\"") + c.select + "\"/></o></xsl:template>",
        "2.0", "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\"");
    EXPECT_EQ(apply_text(sheet, kSource), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><o>") + c.expected +
                                              "</o>")
        << c.label;
  }
}

}  // namespace
