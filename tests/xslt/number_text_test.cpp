// Numbers written by XSLT 1.0 stylesheets take the XPath 1.0 string() form:
// plain decimals (never an exponent) with the digits that tell the double
// from every other, "0" for negative zero, "NaN", "Infinity". Every way a
// number becomes text is checked: xsl:value-of, string(), concat(), the
// string functions, attribute value templates, variables and sort keys.
// xsltproc is run on the same table; where it differs, the reason is listed.
#include <gtest/gtest.h>

#include <string>

#include "tests/xslt/transform_helpers.h"
#include "tests/xslt/xsltproc_oracle.h"

namespace {

struct NumberCase {
  const char *expr;
  const char *expected;  // XPath 1.0 string()
  const char *xsltproc;  // xsltproc's text where it differs, else NULL
};

// xsltproc writes numbers beyond 1e9 or below 1e-5 with an exponent and
// rounds to 15 significant digits; XPath 1.0 (4.2, string()) allows
// neither.
constexpr NumberCase kCases[] = {
    {"9876543210", "9876543210", "9.87654321e+09"},
    {"-9876543210.5", "-9876543210.5", "-9.8765432105e+09"},
    {"2147483648", "2147483648", "2.147483648e+09"},
    {"1000000 * 1000000 * 1000000 * 1000", "1000000000000000000000", "1e+21"},
    {"123456789012345678", "123456789012345680", "1.23456789012346e+17"},
    {"0.000001", "0.000001", "1e-06"},
    {"-0.0000001234", "-0.0000001234", "-1.234e-07"},
    {"0.1 + 0.2", "0.30000000000000004", "0.3"},
    {"1 div 3", "0.3333333333333333", "0.333333333333333"},
    {"-0", "0", nullptr},
    {"0 div 0", "NaN", nullptr},
    {"1 div 0", "Infinity", nullptr},
    {"-1 div 0", "-Infinity", nullptr},
    {"0.00001", "0.00001", nullptr},
    {"999999999", "999999999", nullptr},
    {"1 div 1024", "0.0009765625", nullptr},
    {"-1.5", "-1.5", nullptr},
    {"100", "100", nullptr},
};

std::string value_of(const char *expr) { return std::string("<xsl:value-of select='") + expr + "'/>"; }

TEST(XsltNumberText, EveryConversionWritesPlainDecimals) {
  for (const NumberCase &c : kCases) {
    const std::string e = c.expr;
    const std::string templates =
        "<xsl:output method='xml' omit-xml-declaration='yes'/>"
        "<xsl:variable name='n' select='" + e + "'/>"
        "<xsl:template match='/'><o a='{" + e + "}' v='{$n}'>" +
        value_of(c.expr) + "|" + value_of(("string(" + e + ")").c_str()) + "|" +
        value_of(("concat(" + e + ", \"\")").c_str()) + "|" + value_of(("substring(" + e + ", 1)").c_str()) + "|" +
        value_of(("string-length(" + e + ") = string-length(string($n))").c_str()) + "|" + value_of("$n") +
        "</o></xsl:template>";
    const std::string x = c.expected;
    const std::string want =
        "<o a=\"" + x + "\" v=\"" + x + "\">" + x + "|" + x + "|" + x + "|" + x + "|true|" + x + "</o>";
    EXPECT_EQ(xslttest::run_templates(templates, "<r/>").value_or("<failed>"), want) << c.expr;
  }
}

TEST(XsltNumberText, SortKeysAreTheNumbersAsText) {
  // Text keys of numbers sort as their XPath 1.0 strings.
  const std::string templates =
      "<xsl:output method='text'/><xsl:template match='/'><xsl:for-each select='r/v'>"
      "<xsl:sort select='string(. * 1000000000)'/><xsl:value-of select='. * 1000000000'/>,"
      "</xsl:for-each></xsl:template>";
  EXPECT_EQ(xslttest::run_templates(templates, "<r><v>3</v><v>12</v><v>0.5</v></r>").value_or("<failed>"),
            "12000000000,3000000000,500000000,");
}

TEST(XsltNumberText, DynamicExpressionsToo) {
  const std::string templates =
      "<xsl:output method='text'/><xsl:template match='/'>"
      "<xsl:value-of select='dyn:evaluate(\"string(9876543210)\")'/>|"
      "<xsl:value-of select='concat(dyn:evaluate(\"1 div 3\"), \"\")'/></xsl:template>";
  EXPECT_EQ(xslttest::run_templates(templates, "<r/>", "1.0",
                                    "xmlns:dyn='http://exslt.org/dynamic' extension-element-prefixes='dyn'")
                .value_or("<failed>"),
            "9876543210|0.3333333333333333");
}

TEST(XsltNumberText, TheXPathOnePointZeroInterfaceKeepsItsForm) {
  // The XPath 1.0 interface keeps the library's own form.
  int status = 0;
  xslttest::DocumentPtr doc = xslttest::parse_document("<r/>");
  QuorvelXPathResult *r = quorvel_xpath_eval_versioned(doc.get(), nullptr, "string(9876543210 div 1)", 1, &status);
  ASSERT_NE(r, nullptr);
  char *text = quorvel_xpath_result_string(r);
  EXPECT_STREQ(text, "9.87654321e+09");
  quorvel_free_string(text);
  quorvel_xpath_result_free(r);
}

TEST(XsltNumberText, AgreesWithXsltprocBarTheListedDifferences) {
  if (!xslttest::xsltproc_installed()) GTEST_SKIP() << "xsltproc is not installed";
  xslttest::ScratchFolder folder;
  std::string body;
  for (const NumberCase &c : kCases) body += value_of(c.expr) + "<xsl:text>&#10;</xsl:text>";
  const std::string sheet = folder.write(
      "numbers.xsl", "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                     "<xsl:output method='text'/><xsl:template match='/'>" + body + "</xsl:template></xsl:stylesheet>");
  const std::string source = folder.write("r.xml", "<r/>");
  const std::string peer = xslttest::xsltproc_result(sheet, source);
  const std::string ours = xslttest::library_result(sheet, source);
  size_t peer_at = 0, ours_at = 0;
  for (const NumberCase &c : kCases) {
    const size_t peer_end = peer.find('\n', peer_at), ours_end = ours.find('\n', ours_at);
    ASSERT_NE(peer_end, std::string::npos) << peer;
    ASSERT_NE(ours_end, std::string::npos) << ours;
    EXPECT_EQ(ours.substr(ours_at, ours_end - ours_at), c.expected) << c.expr;
    EXPECT_EQ(peer.substr(peer_at, peer_end - peer_at), c.xsltproc ? c.xsltproc : c.expected) << "xsltproc: " << c.expr;
    peer_at = peer_end + 1;
    ours_at = ours_end + 1;
  }
}

}  // namespace
