// Attribute and namespace nodes go only on an element, before its
// children (XSLT 3.0 §5.7.1): made or copied onto a document node (the
// result's top level, a temporary tree, a copied document node's content)
// they are XTDE0420, after the element's children XTDE0410, however they
// are made. An XSLT 1.0 stylesheet leaves them out instead.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

constexpr const char *kSource = "<doc a=\"1\" xmlns:n=\"urn:n\"><e/></doc>";

struct Case {
  const char *templates;  // the stylesheet's templates
  const char *code;       // the error from 2.0 on
  const char *in_1_0;     // the result of the stylesheet as version 1.0 (its <out>)
};

std::string outcome(const Case &c, const char *version) {
  std::string whole = xslttest::stylesheet_outcome(xslttest::stylesheet(c.templates, version), kSource);
  return whole.rfind("ERR ", 0) == 0 ? whole.substr(4) : xslttest::outcome_element(whole, "out");
}

TEST(AttributePlacement, MisplacedNodesFailFromVersion2) {
  const Case cases[] = {
      // xsl:copy of the document node runs its content where no attribute may go.
      {"<xsl:template match=\"/\"><out><xsl:copy><xsl:attribute name=\"x\">5</xsl:attribute></xsl:copy></out>"
       "</xsl:template>",
       "XTDE0420", "<out/>"},
      {"<xsl:template match=\"/\"><out><xsl:copy><xsl:copy-of select=\"doc/@a\"/></xsl:copy></out></xsl:template>",
       "XTDE0420", "<out/>"},
      {"<xsl:template match=\"/\"><out><xsl:copy><xsl:namespace name=\"p\">urn:p</xsl:namespace></xsl:copy></out>"
       "</xsl:template>",
       "XTDE0420", nullptr},
      // The top level of a temporary tree is a document node too.
      {"<xsl:template match=\"/\"><xsl:variable name=\"t\"><xsl:copy-of select=\"doc/@a\"/><x/></xsl:variable>"
       "<out><xsl:copy-of select=\"$t\"/></out></xsl:template>",
       "XTDE0420", "<out><x/></out>"},
      // After a child: by xsl:copy of the attribute, by xsl:copy-of, by
      // copying a namespace node.
      {"<xsl:template match=\"/\"><out><child/><xsl:apply-templates select=\"doc/@*\"/></out></xsl:template>"
       "<xsl:template match=\"@*\"><xsl:copy/></xsl:template>",
       "XTDE0410", "<out><child/></out>"},
      {"<xsl:template match=\"/\"><out><child/><xsl:copy-of select=\"doc/@a\"/></out></xsl:template>", "XTDE0410",
       "<out><child/></out>"},
      {"<xsl:template match=\"/\"><out><child/><xsl:copy-of select=\"doc/namespace::n\"/></out></xsl:template>",
       "XTDE0410", nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(outcome(c, "2.0"), c.code) << c.templates;
    if (c.in_1_0) {
      EXPECT_EQ(outcome(c, "1.0"), c.in_1_0) << c.templates;
    }
  }
}

TEST(AttributePlacement, WellPlacedNodesAreKept) {
  const struct {
    const char *templates;
    const char *expected;
  } cases[] = {
      // A copied document node's content may hold elements that take attributes.
      {"<xsl:template match=\"/\"><out><xsl:copy><e><xsl:copy-of select=\"doc/@a\"/></e></xsl:copy></out>"
       "</xsl:template>",
       "<out><e a=\"1\"/></out>"},
      {"<xsl:template match=\"/\"><out><xsl:copy-of select=\"doc/@a\"/><child/></out></xsl:template>",
       "<out a=\"1\"><child/></out>"},
      // Identity copying from the root keeps everything in place.
      {"<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
       "</xsl:template>",
       "<doc xmlns:n=\"urn:n\" a=\"1\"><e/></doc>"},
      // Items of a sequence are not placed: a variable with a type holds the attribute.
      {"<xsl:template match=\"/\"><xsl:variable name=\"v\" as=\"attribute()\"><xsl:copy-of select=\"doc/@a\"/>"
       "</xsl:variable><out><xsl:value-of select=\"name($v)\"/></out></xsl:template>",
       "<out>a</out>"},
  };
  for (const auto &c : cases) {
    std::string whole = xslttest::stylesheet_outcome(xslttest::stylesheet(c.templates, "2.0"), kSource);
    EXPECT_NE(whole.find(c.expected), std::string::npos) << c.templates << "\n" << whole;
  }
}

}  // namespace
