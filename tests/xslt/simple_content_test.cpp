// The text of xsl:value-of, xsl:attribute, xsl:comment and
// xsl:processing-instruction made by content that makes more than text:
// zero-length text nodes dropped, adjacent text nodes joined, every other
// item atomized and joined by the separator (none by default for
// xsl:value-of and xsl:attribute, a space for the others). Expected results
// are Saxon-HE's; every result must parse again (namespace-aware, with
// libxml2).
#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace {

// Places small content fragments inside a z element of a one-template stylesheet, runs it over a
// fixed source and compares the outcome with a stated fragment. Result and expectation both go
// through normalised_markup before markup_differences, so normalised lines are compared and not
// raw output. The source is written once, but the stylesheet is written again under the same name
// for each case, so a case has to be run before the next one is written.
TEST(SimpleContent, JoinsTheItemsTheContentMakes) {
  // Text beside an atomic value still takes the separator: a, 1, 2 and b give a-1-2-b, whereas b1
  // and b2 become one text, b1b2. If the zero-length texts were kept, the 1,2 case would read
  // ,1,,2. With select instead of content, xsl:attribute joins by a space, hence 1 2 3.
  struct Case {
    const char *body;
    const char *expected;
  } cases[] = {
      {"<xsl:value-of separator=\"_\"><xsl:sequence select=\"1 to 3\"/></xsl:value-of>", "1_2_3"},
      {"<xsl:value-of><xsl:sequence select=\"1 to 3\"/></xsl:value-of>", "123"},
      {"<xsl:value-of> plain text</xsl:value-of>", " plain text"},
      {"<xsl:value-of separator=\"*\"><xsl:text>b1</xsl:text><xsl:text>b2</xsl:text></xsl:value-of>", "b1b2"},
      {"<xsl:value-of separator=\"-\"><xsl:text>a</xsl:text><xsl:sequence select=\"1, 2\"/><xsl:text>b</xsl:text>"
       "</xsl:value-of>",
       "a-1-2-b"},
      {"<xsl:value-of separator=\"|\"><e>x</e><xsl:sequence select=\"//a[1]\"/></xsl:value-of>", "x|x"},
      {"<xsl:value-of separator=\",\"><xsl:for-each select=\"//a\"><xsl:sequence select=\"string(@n)\"/>"
       "</xsl:for-each></xsl:value-of>",
       "1,2,3"},
      {"<xsl:value-of separator=\",\"><xsl:text></xsl:text><xsl:sequence select=\"1\"/><xsl:value-of select=\"''\"/>"
       "<xsl:sequence select=\"2\"/></xsl:value-of>",
       "1,2"},
      {"<e><xsl:attribute name=\"a\"><xsl:text>[</xsl:text><xsl:sequence select=\"1 to 3\"/><xsl:text>]</xsl:text>"
       "</xsl:attribute></e>",
       "<e a=\"[123]\"/>"},
      {"<e><xsl:attribute name=\"a\" select=\"1 to 3\" separator=\",\"/></e>", "<e a=\"1,2,3\"/>"},
      {"<e><xsl:attribute name=\"a\" select=\"1 to 3\"/></e>", "<e a=\"1 2 3\"/>"},
      {"<e><xsl:attribute name=\"a\" separator=\";\"><xsl:if test=\"true()\"><xsl:sequence select=\"//a/@n\"/>"
       "</xsl:if></xsl:attribute></e>",
       "<e a=\"1;2;3\"/>"},
      {"<xsl:comment><xsl:sequence select=\"'a', 'b'\"/></xsl:comment>", "<!--a b-->"},
      {"<xsl:processing-instruction name=\"p\"><xsl:sequence select=\"1, 2\"/><xsl:text/>x"
       "</xsl:processing-instruction>",
       "<?p 1 2 x?>"},
  };
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", "<doc><a n=\"1\">x</a><a n=\"2\">y</a><a n=\"3\">z</a></doc>");
  for (const auto &c : cases) {
    // The z wrapper gives text-only results such as 123 a root element, without which they could
    // not parse as a document.
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:template match=\"/\"><z>") +
                         c.body + "</z></xsl:template></xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    std::string error;
    auto got = xslttest::normalised_markup(result, false, &error);
    auto want = xslttest::normalised_markup(std::string("<z>") + c.expected + "</z>", false);
    // An empty list means the result did not parse. The check does not end the loop, so later
    // cases still run.
    EXPECT_FALSE(got.empty()) << c.body << ": does not parse again: " << result << error;
    EXPECT_EQ(xslttest::markup_differences(want, got), "") << c.body << ": " << result;
  }
}

}  // namespace
