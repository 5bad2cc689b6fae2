// xsl:message terminate="yes" fails the run with an error code at the start
// of the message: XTMM9000, or the EQName its error-code attribute gives
// when that value is one (an invalid name or an unbound prefix falls back
// to XTMM9000), written as Q{uri}local outside no namespace and the
// errors namespace.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

struct Row {
  const char *message;   // the xsl:message element
  const char *expected;  // the start of the error message
};

constexpr Row kRows[] = {
    {"<xsl:message terminate='yes'>bye</xsl:message>", "XTMM9000: bye"},
    {"<xsl:message terminate='{$yes}'>bye</xsl:message>", "XTMM9000: bye"},
    {"<xsl:message terminate='yes' error-code='e:MINE0001'>m</xsl:message>", "Q{urn:e}MINE0001: m"},
    {"<xsl:message terminate='yes' error-code='{$prefix}:X{1+1}'>m</xsl:message>", "Q{urn:e}X2: m"},
    {"<xsl:message terminate='yes' error-code='Q{{urn:f}}L'>m</xsl:message>", "Q{urn:f}L: m"},
    {"<xsl:message terminate='yes' error-code=' plain '>m</xsl:message>", "plain: m"},
    {"<xsl:message terminate='yes' error-code='err:FOER0000'>m</xsl:message>", "FOER0000: m"},
    {"<xsl:message terminate='yes' error-code='{23}CODE'>m</xsl:message>", "XTMM9000: m"},
    {"<xsl:message terminate='yes' error-code='nobody:CODE'>m</xsl:message>", "XTMM9000: m"},
    {"<xsl:message terminate='yes' error-code='Q{{urn:f'>m</xsl:message>", "XTMM9000: m"},
    {"<xsl:message terminate='yes' error-code='{1 idiv 0}'>m</xsl:message>", "FOAR0001"},
    // The URI of an EQName is whitespace-normalized (XPath 3.1 §2.4.5); a name of
    // two colons or an empty prefix is no QName.
    {"<xsl:message terminate='yes' error-code='Q{{ urn:f }}L'>m</xsl:message>", "Q{urn:f}L: m"},
    {"<xsl:message terminate='yes' error-code='e:A:B'>m</xsl:message>", "XTMM9000: m"},
    {"<xsl:message terminate='yes' error-code=':CODE'>m</xsl:message>", "XTMM9000: m"},
};

std::string failure_of(const std::string &message) {
  const std::string text =
      "<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:e='urn:e' "
      "xmlns:err='http://www.w3.org/2005/xqt-errors' exclude-result-prefixes='e err'><xsl:param name='yes' select=\"'yes'\"/>"
      "<xsl:param name='prefix' select=\"'e'\"/><xsl:template match='/'><r>" +
      message + "</r></xsl:template></xsl:stylesheet>";
  testing::internal::CaptureStderr();  // the message line
  std::string outcome = xslttest::stylesheet_outcome(text, "<doc/>");
  testing::internal::GetCapturedStderr();
  if (outcome.rfind("ERR ", 0) != 0) return outcome;
  return quorvel_last_error() ? quorvel_last_error() : "";
}

TEST(MessageErrorCode, TerminationNamesTheCode) {
  for (const Row &row : kRows)
    EXPECT_EQ(failure_of(row.message).rfind(row.expected, 0), 0u) << row.message << " gave " << failure_of(row.message);
}

TEST(MessageErrorCode, AMessageThatGoesOnRaisesNothing) {
  EXPECT_EQ(xslttest::outcome_element(failure_of("<xsl:message error-code='e:X'>m</xsl:message>"), "r"), "<r/>");
}

}  // namespace
