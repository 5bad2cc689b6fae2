// References inside string literals. XQuery reads `&lt;`, `&#65;` and the
// other predefined and character references in its string literals; XPath
// does not, so in a stylesheet the XML parser is the only one to read
// them: select="'&amp;amp;'" is the text "&amp;", never "&".
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xsltproc_oracle.h"
#include "../xquery/string_eval.h"

namespace {

std::string xpath_string(QuorvelDocument *doc, const std::string &expr) {
  QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, expr.c_str());
  if (r == nullptr) return "<null>";
  char *text = quorvel_xpath_result_string(r);
  std::string out = text ? text : "";
  quorvel_free_string(text);
  quorvel_xpath_result_free(r);
  return out;
}

struct LiteralRow {
  const char *literal;  // as the expression is written
  const char *xpath;    // XPath's string value
  const char *xquery;   // XQuery's
};

constexpr LiteralRow kRows[] = {
    {"'a&lt;b'", "a&lt;b", "a<b"},
    {"'x&#65;'", "x&#65;", "xA"},
    {"'&#x263A;'", "&#x263A;", "\xE2\x98\xBA"},
    {"'&amp;amp;'", "&amp;amp;", "&amp;"},
    {"\"&quot;q&apos;\"", "&quot;q&apos;", "\"q'"},
    {"'it''s &amp;'", "it's &amp;", "it's &"},
};

TEST(StringLiteralReferences, XPathKeepsThemXQueryReadsThem) {
  xslttest::DocumentPtr doc(quorvel_parse_string("<r/>", 4, nullptr));
  ASSERT_NE(doc, nullptr);
  for (const LiteralRow &row : kRows) {
    EXPECT_EQ(xpath_string(doc.get(), row.literal), row.xpath) << row.literal;
    EXPECT_EQ(xqtest::string_eval(doc.get(), row.literal), row.xquery) << row.literal;
  }
}

// In a stylesheet, select, test and attribute value templates see the
// attribute's value after XML parsing; xsltproc is the oracle.
TEST(StringLiteralReferences, StylesheetExpressionsAsXsltproc) {
  if (!xslttest::xsltproc_installed()) GTEST_SKIP() << "xsltproc is not installed";
  const char *const bodies[] = {
      "<xsl:value-of select=\"'&amp;amp;'\"/>",
      "<xsl:value-of select=\"string-length('&amp;lt;')\"/>",
      "<xsl:if test=\"'&amp;#65;' = concat('&amp;', '#65;')\">same</xsl:if>",
      "<e a=\"{'&amp;amp;'}\"/>",
      "<xsl:value-of select=\"translate('a&amp;b', '&amp;', '+')\"/>",
  };
  xslttest::ScratchFolder folder;
  std::string document = folder.write("d.xml", "<d/>");
  for (const char *body : bodies) {
    std::string sheet = folder.write(
        "s.xsl", std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output omit-xml-declaration='yes'/><xsl:template match='/'><out>") +
                     body + "</out></xsl:template></xsl:stylesheet>");
    std::string peer = xslttest::xsltproc_result(sheet, document);
    if (!peer.empty() && peer.back() == '\n') peer.pop_back();  // xsltproc ends its output with a line break
    EXPECT_EQ(xslttest::library_result(sheet, document), peer) << body;
  }
}

}  // namespace
