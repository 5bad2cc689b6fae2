// Stylesheets shaped as Schematron validators are once compiled: hundreds
// of modes of a few rules each, the rules' match patterns with predicates,
// and literal result elements that repeat the namespace declarations in
// scope, or bind a prefix the expressions inside them use to another
// namespace. Each rule must stay in its own mode, and each expression must
// see the binding nearest to it. The text is worked out from the document
// and checked, and xsltproc, where installed, must write the same.
// g++ 12 warns falsely about overlapping copies in string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

constexpr int kModes = 300;

// Pattern i fires in mode Mi on the entries of kind i, and a rule of lower
// priority counts the entries of that mode's group. The report element of
// every third rule binds `v` afresh, so the `v:` name tests inside it look
// in the other namespace.
std::string validator() {
  std::string sheet =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:v=\"urn:v\" exclude-result-prefixes=\"v\">"
      "<xsl:output method=\"text\"/><xsl:template match=\"/\">";
  for (int i = 0; i < kModes; ++i)
    sheet += "<xsl:apply-templates select=\"/v:doc\" mode=\"M" + std::to_string(i) + "\"/>";
  sheet += "</xsl:template>";
  for (int i = 0; i < kModes; ++i) {
    const std::string mode = "M" + std::to_string(i), n = std::to_string(i);
    const bool rebinds = i % 3 == 0;
    sheet += "<xsl:template match=\"/v:doc\" mode=\"" + mode + "\"><xsl:apply-templates select=\"*\" mode=\"" + mode +
             "\"/></xsl:template>";
    sheet += "<xsl:template match=\"v:e[@kind='" + n + "']\" priority=\"2\" mode=\"" + mode + "\">";
    sheet += rebinds ? "<r xmlns:v=\"urn:w\">" : "<r xmlns:v=\"urn:v\">";
    sheet += "<xsl:value-of select=\"concat('" + mode + ":', count(v:x), ';')\"/></r></xsl:template>";
    sheet += "<xsl:template match=\"v:e\" priority=\"1\" mode=\"" + mode + "\"/>";
  }
  return sheet + "</xsl:stylesheet>";
}

// Entries of every kind, kind i holding i % 4 children in urn:v and one in
// urn:w.
std::string document() {
  std::string doc = "<doc xmlns=\"urn:v\" xmlns:w=\"urn:w\">";
  for (int i = 0; i < kModes; ++i) {
    doc += "<e kind=\"" + std::to_string(i) + "\">";
    for (int k = 0; k < i % 4; ++k) doc += "<x/>";
    doc += "<w:x/></e>";
  }
  return doc + "</doc>";
}

std::string expected() {
  std::string out;
  for (int i = 0; i < kModes; ++i)
    out += "M" + std::to_string(i) + ":" + std::to_string(i % 3 == 0 ? 1 : i % 4) + ";";
  return out;
}

TEST(GeneratedValidator, EachRuleInItsModeWithItsNamespaces) {
  xslttest::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string sheet = folder.write("validator.xsl", validator());
  const std::string source = folder.write("in.xml", document());
  EXPECT_EQ(xslttest::library_result(sheet, source), expected());
  if (!xslttest::xsltproc_installed()) return;
  EXPECT_EQ(xslttest::xsltproc_result(sheet, source), expected());
}

}  // namespace
