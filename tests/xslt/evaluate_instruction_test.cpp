// xsl:evaluate: parameters from the with-params map and from xsl:with-param
// children (the map wins on a shared name), the focus from context-item
// (one item at most, XTTE3210), prefixes from namespace-context, the static
// base URI from base-uri, the required type from as (XPTY0004), and the
// value added as xsl:sequence adds it (nodes stay nodes). Saxon-HE 9.9 has
// no xsl:evaluate, so the expected values are worked out from XSLT 3.0
// §10.4.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/stylesheet_outcome.h"
#include "tests/xslt/transform_helpers.h"

namespace {

struct Row {
  const char *label;
  const char *instruction;
  const char *expected;  // the <r> element, or "ERR " and the error code
};

constexpr const char *kSource = "<doc xmlns:q='urn:q'><item n='1'/><item n='2'/><q:item n='3'/></doc>";

constexpr Row kRows[] = {
    {"parameters from the map",
     "<xsl:evaluate xpath=\"'$x * $y'\" with-params=\"map{xs:QName('x'): 6, xs:QName('y'): 7}\"/>", "<r>42</r>"},
    {"the map wins over a child of the same name",
     "<xsl:evaluate xpath=\"'$x - $y'\" with-params=\"map{xs:QName('x'): 10}\"><xsl:with-param name='x' "
     "select='1'/><xsl:with-param name='y' select='3'/></xsl:evaluate>",
     "<r>7</r>"},
    {"a typed child parameter converts its value",
     "<xsl:evaluate xpath=\"'$x + 1'\"><xsl:with-param name='x' as='xs:double' select=\"'2'\"/></xsl:evaluate>",
     "ERR XPTY0004"},
    {"the context item gives the focus", "<xsl:evaluate xpath=\"'item/@n/string()'\" context-item='/doc'/>", "<r>1 2</r>"},
    {"nodes are added as nodes", "<xsl:evaluate xpath=\"'item[2]'\" context-item='/doc'/>",
     "<r><item xmlns:q=\"urn:q\" n=\"2\"/></r>"},
    {"more than one context item", "<xsl:evaluate xpath=\"'.'\" context-item='/doc/item'/>", "ERR XTTE3210"},
    {"prefixes from the namespace context",
     "<xsl:evaluate xpath=\"'q:item/@n/string()'\" context-item='/doc' namespace-context='/doc/item[1]'/>", "<r>3</r>"},
    {"the base-uri attribute", "<xsl:evaluate xpath=\"'static-base-uri()'\" base-uri='http://example.com/dir/'/>",
     "<r>http://example.com/dir/</r>"},
    {"the required type is met", "<xsl:evaluate xpath=\"'(1, 2, 3)'\" as='xs:integer+'/>", "<r>1 2 3</r>"},
    {"the required type is not met", "<xsl:evaluate xpath=\"'2 + 2'\" as='xs:string'/>", "ERR XPTY0004"},
};

std::string outcome(const Row &row) {
  const std::string text = xslttest::stylesheet(
      std::string("<xsl:template match='/'><r>") + row.instruction + "</r></xsl:template>", "3.0",
      "xmlns:xs='http://www.w3.org/2001/XMLSchema' exclude-result-prefixes='xs'");
  return xslttest::outcome_element(xslttest::stylesheet_outcome(text, kSource, "no stylesheet: ERR "), "r");
}

TEST(XsltEvaluateInstruction, ParametersFocusNamespacesBaseAndType) {
  for (const Row &row : kRows) EXPECT_EQ(outcome(row), row.expected) << row.label;
}

}  // namespace
