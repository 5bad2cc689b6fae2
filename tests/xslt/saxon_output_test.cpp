// saxon:output, the output element of Saxon 6's extension namespace, as
// libxslt offers it: element-available() reports it, and it writes its
// file (named by "file", resolved as exsl:document's href) with the output
// attributes it carries. DocBook's chunker chooses its file names by it.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

constexpr const char *kSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:saxon=\"http://icl.com/saxon\" extension-element-prefixes=\"saxon\">\n"
    "<xsl:template match=\"/\"><r available=\"{element-available('saxon:output')}\">"
    "<saxon:output file=\"sub/{name(*)}.txt\" method=\"text\"><xsl:value-of select=\"*\"/></saxon:output>"
    "<saxon:output file=\"page.html\" method=\"html\" standalone=\"no\"><html><body><xsl:value-of select=\"*\"/>"
    "</body></html></saxon:output>"
    "<saxon:output file=\"data.xml\" indent=\"yes\" omit-xml-declaration=\"yes\"><d><e><xsl:copy-of select=\"*\"/></e></d>"
    "</saxon:output></r></xsl:template>\n</xsl:stylesheet>\n";

TEST(SaxonOutput, WritesItsFilesAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder peer, mine;
  for (const xslttest::ScratchFolder *folder : {&peer, &mine}) {
    folder->write("style.xsl", kSheet);
    folder->write("in.xml", "<doc>text &amp; more</doc>");
    folder->write("sub/.keep", "");
  }
  std::string expected = xslttest::xsltproc_result(peer.path() + "/style.xsl", peer.path() + "/in.xml", peer.path());
  std::string actual = xslttest::library_result(mine.path() + "/style.xsl", mine.path() + "/in.xml", mine.path());
  EXPECT_NE(expected.find("available=\"true\""), std::string::npos) << expected;
  EXPECT_NE(actual.find("available=\"true\""), std::string::npos) << actual;
  for (const char *file : {"sub/doc.txt", "page.html", "data.xml"}) {
    std::string written = xslttest::read_text_file(peer.path() + "/" + file);
    ASSERT_FALSE(written.empty()) << file;
    EXPECT_EQ(xslttest::read_text_file(mine.path() + "/" + file), written) << file;
  }
}

}  // namespace
