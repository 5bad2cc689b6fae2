// xsl:decimal-format characters beyond the separators: digit,
// pattern-separator, percent, per-mille, minus-sign and zero-digit, each
// any character (outside ASCII and outside the Basic Multilingual Plane
// too), in 2.0 and in 1.0 stylesheets. Answers checked with Saxon-HE;
// xsltproc agrees on the 1.0 rows except where a zero digit is not one
// byte (it writes the wrong characters there, a kept difference).
#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "tests/xslt/transform_helpers.h"

namespace {

constexpr const char *kFormats =
    "<xsl:decimal-format name='bang' digit='!' pattern-separator='\\'/>"
    "<xsl:decimal-format name='arabic' zero-digit='&#x660;' grouping-separator='&#x66C;' "
    "decimal-separator='&#x66B;'/>"
    "<xsl:decimal-format name='signs' percent='&#x2030;' per-mille='%' minus-sign='&#x2212;'/>"
    "<xsl:decimal-format name='wide' zero-digit='&#x104A0;' digit='&#x2022;'/>";

struct Row {
  const char *what;
  const char *call;
  const char *expected;
};

TEST(XsltDecimalFormatCharacters, EveryCharacterIsRead) {
  const Row rows[] = {
      {"digit and pattern separator, negative sub-picture",
       "format-number(-26931.4,'+!!,!!!.!!!\\-!!!,!!!.!!!','bang')", "-26,931.4"},
      {"digit with a passive suffix", "format-number(26931.4,'!!!,!!0.0!!\\(!)','bang')", "26,931.4"},
      {"Arabic-Indic zero digit and separators", "format-number(4030201.0506,'#&#x66C;##&#x660;&#x66B;&#x660;&#x660;','arabic')",
       "\xD9\xA4\xD9\xAC\xD9\xA0\xD9\xA3\xD9\xA0\xD9\xAC\xD9\xA2\xD9\xA0\xD9\xA1\xD9\xAB\xD9\xA0\xD9\xA5"},
      {"percent and per-mille swapped: % multiplies by 1000", "format-number(0.25,'#0%','signs')", "250%"},
      {"per-mille sign declared as percent multiplies by 100", "format-number(0.25,'#0&#x2030;','signs')",
       "25\xE2\x80\xB0"},
      {"minus sign outside ASCII", "format-number(-3,'0','signs')", "\xE2\x88\x92" "3"},
      {"zero digit outside the Basic Multilingual Plane and a bullet as digit",
       "format-number(1234.5,'&#x2022;&#x2022;&#x104A0;.&#x104A0;&#x2022;','wide')",
       "\xF0\x90\x92\xA1\xF0\x90\x92\xA2\xF0\x90\x92\xA3\xF0\x90\x92\xA4.\xF0\x90\x92\xA5"},
  };
  for (const char *version : {"2.0", "1.0"}) {
    for (const Row &row : rows) {
      std::string templates = std::string(kFormats) + "<xsl:template match='/'><r><xsl:value-of select=\"" +
                              row.call + "\"/></r></xsl:template>";
      auto got = xslttest::run_templates(templates, "<d/>", version);
      ASSERT_TRUE(got.has_value()) << version << " " << row.what;
      EXPECT_NE(got->find(std::string("<r>") + row.expected + "</r>"), std::string::npos)
          << version << " " << row.what << ": " << *got;
      std::string error;
      EXPECT_FALSE(xslttest::normalised_markup(*got, false, &error).empty()) << row.what << ": " << error;
    }
  }
}

TEST(XsltDecimalFormatCharacters, PictureErrorsFollowTheVersion) {
  // A picture the XPath 3.1 rules refuse fails a 2.0 stylesheet with its
  // code; a 1.0 stylesheet keeps its lenient reading.
  std::string templates = std::string(kFormats) +
                          "<xsl:template match='/'><r><xsl:value-of select=\"format-number(1,'!.!.!','bang')\"/></r>"
                          "</xsl:template>";
  EXPECT_FALSE(xslttest::run_templates(templates, "<d/>", "2.0").has_value());
  EXPECT_TRUE(xslttest::run_templates(templates, "<d/>", "1.0").has_value());
}

}  // namespace
