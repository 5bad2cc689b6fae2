// Constructor functions in stylesheets of version 2.0 and later follow
// XPath 3.1 §3.18.1: the empty sequence gives the empty sequence, more
// than one item fails, a node is atomized. Backwards-compatible (1.0)
// stylesheets keep reading the first item.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

constexpr const char *kXs = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\"";

// The text of <out> from a stylesheet of that version around `body`.
std::string run(const std::string &body, const char *version = "3.0") {
  std::string text = xslttest::stylesheet("<xsl:template match=\"/\"><out>" + body + "</out></xsl:template>",
                                          version, kXs);
  return xslttest::out_text(xslttest::apply_text(text, "<r><a>2</a><a>3</a></r>"));
}

TEST(ConstructorEmptyArgument, VariablesAndValues) {
  const struct {
    const char *body;
    const char *expected;
  } cases[] = {
      {"<xsl:variable name='v' select='xs:integer(())'/><xsl:value-of select='count($v)'/>", "0"},
      {"<xsl:variable name='v' select='xs:string(())'/><xsl:value-of select='count($v)'/>", "0"},
      {"<xsl:variable name='v' select='xs:boolean(/r/none)'/><xsl:value-of select='empty($v)'/>", "true"},
      {"<xsl:variable name='v' select='xs:double(/r/a[1])'/><xsl:value-of select='$v + 1'/>", "3"},
      {"<xsl:value-of select='count(xs:QName(()))'/>", "0"},
      {"<xsl:value-of select='() castable as xs:integer?'/>", "true"},
      {"<xsl:value-of select='[2] cast as xs:integer'/>", "2"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(run(c.body), c.expected) << c.body;
}

TEST(ConstructorEmptyArgument, SeveralItemsFailOutsideBackwardsCompatibility) {
  EXPECT_EQ(run("<xsl:value-of select='xs:integer(/r/a)'/>"), "<null>");
  EXPECT_EQ(run("<xsl:value-of select='xs:integer(/r/a)' version='1.0'/>"), "2");
}

}  // namespace
