// copy-of(): deep copies of nodes, each a tree of its own (so no sibling of
// another copy, and never the node copied), atomic values as they are.
// Expected results are Saxon-HE's; every result must parse again
// (namespace-aware, with libxml2).
#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace {

TEST(CopyOfFunction, CopiesEachNodeApart) {
  struct Case {
    const char *select;
    const char *expected;
  } cases[] = {
      {"count(copy-of(//a))", "3"},
      {"copy-of(//a[1]) is //a[1]", "false"},
      {"count(copy-of(//a[2])/preceding-sibling::*)", "0"},
      {"count(copy-of(//a)/following-sibling::*)", "0"},
      {"copy-of(//a[2])/@n", "2"},
      {"for $e in //a return copy-of($e)/string()", "x y z"},
      {"copy-of(/) instance of document-node(), count(copy-of(/)/doc/a)", "true 3"},
      {"copy-of((1, 'x'))", "1 x"},
      {"deep-equal(copy-of(//a[1]), //a[1])", "true"},
  };
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", "<doc><a n=\"1\">x</a><a n=\"2\">y</a><a n=\"3\">z</a></doc>");
  for (const auto &c : cases) {
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:template match=\"/\"><z><xsl:value-of select=\"") +
                         c.select + "\"/></z></xsl:template></xsl:stylesheet>");
    std::string result = xslttest::library_result(path, source, folder.path());
    auto got = xslttest::normalised_markup(result, false);
    auto want = xslttest::normalised_markup(std::string("<z>") + c.expected + "</z>", false);
    EXPECT_EQ(xslttest::markup_differences(want, got), "") << c.select << ": " << result;
  }
  // The copies written into the result.
  std::string path = folder.write(
      "style.xsl",
      "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">"
      "<z><xsl:copy-of select=\"copy-of(//a)\"/><xsl:for-each select=\"//a[3]\"><xsl:copy-of select=\"copy-of()\"/>"
      "</xsl:for-each></z></xsl:template></xsl:stylesheet>");
  std::string result = xslttest::library_result(path, source, folder.path());
  EXPECT_EQ(xslttest::markup_differences(
                xslttest::normalised_markup("<z><a n=\"1\">x</a><a n=\"2\">y</a><a n=\"3\">z</a><a n=\"3\">z</a></z>",
                                            false),
                xslttest::normalised_markup(result, false)),
            "")
      << result;
}

}  // namespace
