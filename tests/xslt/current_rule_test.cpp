// xsl:apply-imports goes on from the current template rule: the rule last
// chosen by matching. A template called by name, whichever module holds it,
// leaves that rule as it is (XSLT 1.0 section 5.6). Generated stylesheets:
// apply-imports in a named template's body or in its parameter's default,
// reached through one or two calls, the named template in an imported or an
// included module or in the main one, and a template with both a name and
// a match called by name; compared with xsltproc.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

// Without the line end xsltproc writes after the output.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

constexpr const char *kBase =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:template match=\"book\"><div class=\"book\"><xsl:apply-templates/></div></xsl:template>\n"
    "<xsl:template match=\"chapter\"><div class=\"chapter\"><xsl:value-of select=\".\"/></div></xsl:template>\n"
    "</xsl:stylesheet>\n";

// The named template "chunk" applying the imports, in one of its forms.
constexpr const char *kChunks[] = {
    "<xsl:template name=\"chunk\"><chunk n=\"{name()}\"><xsl:apply-imports/></chunk></xsl:template>",
    "<xsl:template name=\"chunk\"><xsl:param name=\"content\"><xsl:apply-imports/></xsl:param>"
    "<chunk n=\"{name()}\"><xsl:copy-of select=\"$content\"/></chunk></xsl:template>",
    "<xsl:template name=\"chunk\"><xsl:call-template name=\"inner\"/></xsl:template>"
    "<xsl:template name=\"inner\"><inner><xsl:apply-imports/></inner></xsl:template>",
    // Named and matching: called by name it is not the current rule.
    "<xsl:template name=\"chunk\" match=\"appendix\"><chunk n=\"{name()}\"><xsl:apply-imports/></chunk>"
    "</xsl:template>",
};

// Where the named template stands relative to the rule that calls it.
enum class Home { kImported, kIncluded, kMain };

std::string module(const std::string &body) {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n" + body +
         "\n</xsl:stylesheet>\n";
}

TEST(CurrentRule, ApplyImportsInsideNamedTemplatesAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  folder.write("base.xsl", kBase);
  std::string document =
      folder.write("in.xml", "<book><chapter>c1</chapter><chapter>c2</chapter><appendix>a</appendix></book>");
  const std::string rule = "<xsl:template match=\"book|chapter\"><xsl:call-template name=\"chunk\"/></xsl:template>";
  for (const char *chunk : kChunks)
    for (Home home : {Home::kImported, Home::kIncluded, Home::kMain}) {
      folder.write("common.xsl", module(chunk));
      std::string main = "<xsl:import href=\"base.xsl\"/>\n";
      if (home == Home::kImported) main += "<xsl:import href=\"common.xsl\"/>\n";
      if (home == Home::kIncluded) main += "<xsl:include href=\"common.xsl\"/>\n";
      main += rule + "\n";
      if (home == Home::kMain) main += chunk;
      std::string sheet = folder.write("main.xsl", module(main));
      std::string expected = trimmed(xslttest::xsltproc_result(sheet, document, folder.path()));
      ASSERT_FALSE(expected.empty()) << module(main) << chunk;
      EXPECT_EQ(trimmed(xslttest::library_result(sheet, document, folder.path())), expected) << module(main) << chunk;
    }
}

}  // namespace
