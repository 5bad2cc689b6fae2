// document() given a result tree fragment: XSLT 1.0 knows no node set there,
// so the fragment is taken as the string it holds and resolved against the
// stylesheet, as a string is (DocBook's manpages read their character map
// so). A node set of source nodes still resolves against each node's base.
// Compared with xsltproc, run from a folder that is neither the
// stylesheet's nor the source's.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

TEST(DocumentFragmentArgument, ResolvedAsAStringAgainstTheStylesheet) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  folder.write("sheets/data.xml", "<d>beside the stylesheet</d>");
  folder.write("sources/data.xml", "<d>beside the source</d>");
  std::string source = folder.write("sources/in.xml", "<in><ref>data.xml</ref></in>");
  folder.write("elsewhere/data.xml", "<d>in the working folder</d>");
  const char *selects[] = {
      "$fragment", "$param", "string($fragment)", "/in/ref", "$fragment, /",
  };
  for (const char *select : selects) {
    std::string body = std::string(
                           "<xsl:param name=\"param\"><xsl:value-of select=\"'data.xml'\"/></xsl:param>\n"
                           "<xsl:template match=\"/\"><xsl:variable name=\"fragment\">data.xml</xsl:variable>"
                           "<out><xsl:value-of select=\"document(") +
                       select + ")\"/></out></xsl:template>";
    std::string sheet = folder.write(
        "sheets/style.xsl",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n" + body +
            "\n</xsl:stylesheet>\n");
    std::string expected = xslttest::xsltproc_result(sheet, source, folder.path() + "/elsewhere");
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    ASSERT_FALSE(expected.empty()) << select;
    EXPECT_EQ(xslttest::library_result(sheet, source, folder.path() + "/elsewhere"), expected) << select;
  }
}

}  // namespace
