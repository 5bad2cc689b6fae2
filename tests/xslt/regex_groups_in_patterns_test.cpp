// Within a pattern the captured substrings of xsl:analyze-string are the
// empty sequence: regex-group() tested in a group-starting-with pattern, a
// template's match pattern or an xsl:number count pattern gives "", while
// the instruction's own expressions still see the groups. Expected answers
// are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "transform_helpers.h"

namespace {

TEST(RegexGroupsInPatterns, AreEmpty) {
  const std::string stylesheet =
      "<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:template match='/'><xsl:variable name='r' select='/r'/><out>"
      "<xsl:analyze-string select=\"'ab'\" regex='(a)(b)'><xsl:matching-substring>"
      "<g><xsl:for-each-group select='$r/i' group-starting-with='i[@k = string(regex-group(1))]'>"
      "<n><xsl:value-of select='current-group()/@k' separator=''/></n></xsl:for-each-group></g>"
      "<t><xsl:apply-templates select='$r/i'/></t>"
      "<c><xsl:for-each select='$r/i[3]'><xsl:number count='i[@k != string(regex-group(1))]'/></xsl:for-each></c>"
      "<v><xsl:value-of select='regex-group(2)'/></v>"
      "</xsl:matching-substring></xsl:analyze-string></out></xsl:template>"
      "<xsl:template match='i[@k = string(regex-group(1))]'>M</xsl:template>"
      "<xsl:template match='i'>-</xsl:template>"
      "</xsl:stylesheet>";
  const std::optional<std::string> result =
      xslttest::transform_string(stylesheet, "<r><i k='x'/><i k='a'/><i k=''/><i k='a'/></r>");
  ASSERT_TRUE(result.has_value()) << (quorvel_last_error() ? quorvel_last_error() : "");
  EXPECT_NE(result->find("<out><g><n>xa</n><n>a</n></g><t>--M-</t><c/><v>b</v></out>"), std::string::npos) << *result;
}

}  // namespace
