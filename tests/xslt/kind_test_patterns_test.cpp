// element() and attribute() kind tests in match patterns: each checks the
// node kind on its axis, so `child::attribute()` and `attribute::element()`
// match nothing and `attribute()` alone matches attributes. Expected
// outputs were taken from Saxon-HE on the same stylesheets.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/transform_helpers.h"

namespace {

struct PatternCase {
  const char *pattern;
  const char *expected;  // the names of the nodes matched, in document order
};

constexpr PatternCase kCases[] = {
    {"element()", "[r][x][y][p:z][x]"},
    {"element(x)", "[x][x]"},
    {"attribute()", "[a][p:b][c][a][a][d]"},
    {"attribute(a)", "[a][a][a]"},
    {"attribute(p:b)", "[p:b]"},
    {"child::attribute()", ""},
    {"attribute::element()", ""},
    {"@element()", ""},
    {"x/attribute()", "[c][a]"},
    {"x/@attribute(a)", "[a]"},
    {"element()/attribute(a)", "[a][a][a]"},
    {"//attribute(c)", "[c]"},
    {"child::element(y)", "[y]"},
    {"element(p:z)/element()", "[x]"},
    {"attribute::attribute(*)", "[a][p:b][c][a][a][d]"},
};

TEST(XsltKindTestPatterns, KindTestsCheckTheNodeKind) {
  constexpr char kSource[] =
      "<r xmlns:p='urn:p' a='1' p:b='2'><x c='3' a='5'><y a='6'/>t</x><p:z d='4'><x/></p:z></r>";
  for (const PatternCase &c : kCases) {
    const std::string templates =
        "<xsl:output method='text'/>"
        "<xsl:template match='/'><xsl:apply-templates select='//node() | //@*'/></xsl:template>"
        "<xsl:template match='" +
        std::string(c.pattern) +
        "' priority='5'>[<xsl:value-of select='name()'/>]</xsl:template>"
        "<xsl:template match='node()|@*'/>";
    EXPECT_EQ(xslttest::run_templates(templates, kSource, "2.0", "xmlns:p='urn:p'").value_or("<failed>"), c.expected)
        << c.pattern;
  }
}

}  // namespace
