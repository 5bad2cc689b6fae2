// xsl:value-of separator="...": every item's value joined by the separator
// (a value template), not by the single space of the default. Expected
// results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

// Runs each xsl:value-of through the library over one small document and looks for the joined text
// inside an out element. The rows cover nodes, a range, attributes mixed with a string, one item,
// no item, and a missing separator attribute, where a single space joins the items.
TEST(ValueOfSeparator, JoinsEveryItem) {
  struct Case {
    const char *body;
    const char *expected;
  } cases[] = {
      {"<xsl:value-of select=\"//a\" separator=\",\"/>", "x,y,z"},
      {"<xsl:value-of select=\"//a\" separator=\"\"/>", "xyz"},
      {"<xsl:value-of select=\"1 to 3\" separator=\"{concat('-', '-')}\"/>", "1--2--3"},
      {"<xsl:value-of select=\"//a/@n, 'end'\" separator=\" | \"/>", "1 | 2 | end"},
      {"<xsl:value-of select=\"'one'\" separator=\",\"/>", "one"},
      {"<xsl:value-of select=\"()\" separator=\",\"/>", ""},
      {"<xsl:value-of select=\"//a\"/>", "x y z"},
  };
  xslttest::ScratchFolder folder;
  // The third a has no n, so the row with //a/@n and 'end' joins three items, not four.
  std::string source = folder.write("in.xml", "<doc><a n=\"1\">x</a><a n=\"2\">y</a><a>z</a></doc>");
  for (const Case &c : cases) {
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:template match=\"/\"><out>") +
                         c.body + "</out></xsl:template></xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    // An out element without content is written self-closed, so an empty expected value needs its
    // own search text.
    std::string expected = *c.expected ? std::string("<out>") + c.expected + "</out>" : "<out/>";
    EXPECT_NE(result.find(expected), std::string::npos) << c.body << ": " << result;
  }
}

}  // namespace
