// A literal result element keeps every namespace node whose URI is the
// result namespace of a namespace alias, even an excluded one or the XSLT
// namespace itself (XSLT 3.0 §11.1.4). The expected start tags are
// Saxon-HE's for the same stylesheets.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

struct Case {
  const char *namespaces;
  const char *declarations;
  const char *content;
  const char *expected;
};

constexpr Case kCases[] = {
    // u names the result namespace too: kept although excluded; o is excluded.
    {"xmlns:t='urn:target' xmlns:u='urn:target' xmlns:s='urn:source' xmlns:o='urn:other' "
     "exclude-result-prefixes='u o'",
     "<xsl:namespace-alias stylesheet-prefix='s' result-prefix='t'/>", "<s:e><s:f/></s:e>",
     "<t:e xmlns:t=\"urn:target\" xmlns:u=\"urn:target\"><t:f/></t:e>"},
    // A stylesheet written by a stylesheet: the xsl prefix stays bound.
    {"xmlns='http://www.w3.org/1999/XSL/Transform' xmlns:x='urn:x'",
     "<xsl:namespace-alias stylesheet-prefix='x' result-prefix='#default'/>",
     "<x:stylesheet version='1.0'><x:template name='x'/></x:stylesheet>",
     "<stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
     "xmlns=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\"><template name=\"x\"/></stylesheet>"},
};

TEST(AliasTargetNamespaces, StayOnTheLiteralResultElement) {
  for (const Case &c : kCases) {
    const std::string sheet = std::string("<xsl:stylesheet version='3.0' ") +
                              "xmlns:xsl='http://www.w3.org/1999/XSL/Transform' " + c.namespaces + ">" +
                              c.declarations + "<xsl:template match='/'>" + c.content +
                              "</xsl:template></xsl:stylesheet>";
    const std::string result = xslttest::apply_text(sheet, "<r/>");
    EXPECT_NE(result.find(c.expected), std::string::npos) << c.content << " -> " << result;
  }
}

}  // namespace
