// Malformed stylesheets refused with the code the recommendation gives for
// the fault, rather than a more general one: content inside an element that
// must be empty (XTSE0260), a pattern that does not parse (XTSE0340), a
// template's mode list that is empty, repeats a mode or puts #all beside
// others (XTSE0550), and an outermost element that is no stylesheet
// (XTSE0150). The rows that compile guard against refusing what the
// language allows.
#include <gtest/gtest.h>

#include <string>

#include "compile_outcome.h"

namespace {

constexpr xslttest::StylesheetCase kCases[] = {
    // Elements that must be empty.
    {"<xsl:include href=\"other.xsl\">text</xsl:include>", "", "XTSE0260"},
    {"<xsl:import href=\"other.xsl\"><xsl:fallback/></xsl:import>", "", "XTSE0260"},
    {"<xsl:strip-space elements=\"*\"><x/></xsl:strip-space>", "", "XTSE0260"},
    {"<xsl:output method=\"xml\">xml</xsl:output>", "", "XTSE0260"},
    {"", "<xsl:copy-of select=\".\"><b/></xsl:copy-of>", "XTSE0260"},
    {"", "<xsl:number value=\"1\">1</xsl:number>", "XTSE0260"},
    {"", "<xsl:copy-of select=\".\"><xsl:fallback/></xsl:copy-of>", "XTSE0260"},
    {"", "<xsl:copy-of select=\".\">  </xsl:copy-of>", nullptr},
    // Elements with listed children only: other content is XTSE0010.
    {"", "<xsl:apply-templates>text</xsl:apply-templates>", "XTSE0010"},
    {"", "<xsl:call-template name=\"t\"><b/></xsl:call-template>", "XTSE0010"},
    // Patterns: the argument of processing-instruction() is an NCName or a literal.
    {"<xsl:template match=\"processing-instruction(p:x)\" xmlns:p=\"urn:p\"/>", "", "XTSE0340"},
    {"<xsl:template match=\"processing-instruction(q:x)\"/>", "", "XTSE0340"},
    {"<xsl:template match=\"a | processing-instruction( 'x' ) | p:b\" xmlns:p=\"urn:p\"/>", "", nullptr},
    {"<xsl:template match=\"q:b\"/>", "", "XPST0081"},
    // A literal argument may hold ')' and colons; what follows it is read as usual.
    {"<xsl:template match=\"processing-instruction('x)y')[. = 'a:b']\"/>", "", nullptr},
    {"", "<xsl:value-of select=\"processing-instruction('x)y'), 'q:z'\"/>", nullptr},
    {"<xsl:template match=\"processing-instruction(&quot;x)&quot;) | q:b\"/>", "", "XPST0081"},
    // A template's mode list.
    {"<xsl:template match=\"a\" mode=\"\"/>", "", "XTSE0550"},
    {"<xsl:template match=\"a\" mode=\"m n m\"/>", "", "XTSE0550"},
    {"<xsl:template match=\"a\" mode=\"#all m\"/>", "", "XTSE0550"},
    {"<xsl:template match=\"a\" mode=\"#default #unnamed m\"/>", "", nullptr},
    {"<xsl:template match=\"a\" mode=\"#all\"/>", "", nullptr},
};

TEST(MalformedStylesheetCodes, NameTheFault) {
  for (const xslttest::StylesheetCase &c : kCases) {
    std::string error;
    std::string code =
        xslttest::compile_code(xslttest::parse(xslttest::stylesheet_with("3.0", c.declarations, c.body)), &error);
    EXPECT_EQ(code, c.code ? c.code : "compiles") << c.declarations << c.body << ": " << error;
  }
}

TEST(MalformedStylesheetCodes, OutermostElementMustBeAStylesheet) {
  const struct {
    const char *text;
    const char *code;
  } cases[] = {
      {"<xsl:stylesheet xmlns:xsl=\"urn:not-xslt\" version=\"2.0\"/>", "XTSE0150"},
      {"<out xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"2.0\"><xsl:value-of select=\"1\"/></out>",
       "XTSE0150"},
      {"<out/>", "XTSE0150"},
      {"<out xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xsl:version=\"2.0\"><xsl:value-of select=\"1\"/></out>",
       "compiles"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_EQ(xslttest::compile_code(xslttest::parse(c.text), &error), c.code) << c.text << ": " << error;
  }
}

}  // namespace
