// Numbers written by the instructions of a 3.0 stylesheet take the text of
// the cast to xs:string (F&O 3.1 §19.1.2.1-2) on every path: xsl:value-of,
// attribute and text value templates, xsl:sequence, xsl:attribute, the ||
// operator and string-join, sort and grouping keys, map keys and
// xsl:message; an XSLT 1.0 stylesheet keeps the XPath 1.0 string() form
// (plain decimals, never an exponent) in its string functions too.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "support/stand_in_text.h"
#include "transform_run.h"

namespace {

struct Value {
  const char *expression;
  const char *text;
};

const Value kValues[] = {
    {"xs:double('1e300')", "1.0E300"},
    {"xs:double('1000000')", "1.0E6"},
    {"xs:double('1e-7')", "1.0E-7"},
    {"xs:double('-0')", "-0"},
    {"xs:double('-INF')", "-INF"},
    {"xs:double('0.1') + xs:double('0.2')", "0.30000000000000004"},
    {"xs:float('-3.4028235E38')", "-3.4028235E38"},
    {"xs:float('1.1')", "1.1"},
    {"xs:decimal('999999999999999999')", "999999999999999999"},
    {"1 div 3", "0.333333333333333333"},
    {"xs:double('1e18') cast as xs:integer", "1000000000000000000"},
};

// An instruction body: V stands for the value's expression, E for its text.
struct Form {
  const char *body;
  const char *want;
};

const Form kForms[] = {
    {"<xsl:value-of select=\"V\"/>", "E"},
    {"<xsl:value-of select=\"V, V\"/>", "E E"},
    {"<xsl:value-of select=\"V, 'x'\" separator=\"{V}\"/>", "EEx"},
    {"<a b=\"{V}\"/>", "<a b=\"E\"/>"},
    {"<a><xsl:attribute name=\"b\" select=\"V\"/></a>", "<a b=\"E\"/>"},
    {"<xsl:text expand-text=\"yes\">[{V}]</xsl:text>", "[E]"},
    {"<xsl:sequence select=\"V\"/>", "E"},
    {"<xsl:sequence select=\"V, V\"/>", "E E"},
    {"<xsl:value-of select=\"V || '|' || V\"/>", "E|E"},
    {"<xsl:value-of select=\"string-join(V, '')\"/>", "E"},
    {"<xsl:value-of select=\"string-join((V, V), '|')\"/>", "E|E"},
    {"<xsl:value-of select=\"concat('[', V, ']')\"/>", "[E]"},
    {"<xsl:value-of select=\"contains(string(V), 'E')\"/>", "true"},
    {"<xsl:for-each select=\"V\"><xsl:sort select=\"string(.)\"/><xsl:value-of select=\".\"/></xsl:for-each>", "E"},
    {"<xsl:for-each-group select=\"V\" group-by=\".\"><xsl:value-of select=\"current-grouping-key()\"/>"
     "</xsl:for-each-group>",
     "E"},
    {"<xsl:value-of select=\"map:keys(map {V: 0})\" xmlns:map=\"http://www.w3.org/2005/xpath-functions/map\"/>", "E"},
};

const char kSchemaPrefix[] = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\"";

using qv_test::fill_stand_ins;

TEST(XsltNumberText, InstructionsWriteTheCastText) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  for (const Value &v : kValues)
    for (const Form &form : kForms) {
      const std::string body = fill_stand_ins(form.body, v.expression, v.text);
      const std::string text = xslttest::stylesheet("<xsl:template match=\"/\"><out>" + body + "</out></xsl:template>",
                                                    "3.0", kSchemaPrefix);
      EXPECT_EQ(xslttest::out_text(xslttest::apply_text(text, "<r/>")), fill_stand_ins(form.want, v.expression, v.text)) << body;
    }
}

TEST(XsltNumberText, MessagesWriteTheCastText) {
  const std::string text = xslttest::stylesheet(
      "<xsl:template match=\"/\"><xsl:message select=\"xs:double('1e300'), xs:float('-3.4028235E38'), "
      "xs:decimal('999999999999999999')\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/><out/></xsl:template>",
      "3.0");
  xslttest::XsltPtr xslt = xslttest::parse(text);
  ASSERT_NE(xslt, nullptr);
  xslttest::DocumentPtr doc = xslttest::parse_document("<r/>");
  QuorvelXsltMessages *list = quorvel_xslt_messages_new();
  QuorvelXsltInvocation how{};
  how.on_message = quorvel_xslt_messages_keep;
  how.message_user_data = list;
  char *result = nullptr;
  EXPECT_EQ(quorvel_xslt_invoke(xslt.get(), doc.get(), &how, &result), QUORVEL_OK);
  quorvel_free_string(result);
  ASSERT_EQ(quorvel_xslt_messages_count(list), 1u);
  size_t length = 0;
  const char *message = quorvel_xslt_messages_text(list, 0, &length);
  EXPECT_EQ(std::string(message, length), "1.0E300 -3.4028235E38 999999999999999999");
  quorvel_xslt_messages_free(list);
}

// XPath 1.0 §4.2: a number's string has no exponent and the digits that
// tell it apart; the string functions given a number read that string.
TEST(XsltNumberText, Version1StringFunctionsKeepTheDecimalForm) {
  const char *const kSelects[][2] = {
      {"100000000000 * 100000000000", "10000000000000000000000"},
      {"concat(100000000000 * 100000000000, '')", "10000000000000000000000"},
      {"contains(100000000000 * 100000000000, 'e')", "false"},
      {"string-length(100000000000 * 100000000000)", "23"},
      {"substring(0.000001 div 10, 1)", "0.0000001"},
      {"translate(1 div 3, '3', '4')", "0.4444444444444444"},
      {"substring-before(-0.5, '5')", "-0."},
      {"normalize-space(-0)", "0"},
  };
  for (const auto &row : kSelects) {
    const std::string text = xslttest::stylesheet(
        std::string("<xsl:template match=\"/\"><out><xsl:value-of select=\"") + row[0] +
            "\"/></out></xsl:template>",
        "1.0");
    EXPECT_EQ(xslttest::out_text(xslttest::apply_text(text, "<r/>")), row[1]) << row[0];
  }
}

}  // namespace
