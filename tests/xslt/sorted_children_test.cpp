// xsl:apply-templates without select processes the children of the context
// node; its xsl:sort children order them as they would order
// select="node()" (XSLT 1.0 section 10). Generated stylesheets: each kind of
// sort key over mixed content, from an element and from the document node,
// compared with xsltproc.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_oracle.h"

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Sort keys, each tried from the element and from the document node.
constexpr const char *kSorts[] = {
    "<xsl:sort select=\"normalize-space(.)\"/>",
    "<xsl:sort select=\"normalize-space(.)\" order=\"descending\"/>",
    "<xsl:sort select=\"@n\" data-type=\"number\"/>",
    "<xsl:sort select=\"name()\"/><xsl:sort select=\"string-length(.)\" data-type=\"number\" order=\"descending\"/>",
    "<xsl:sort/>",
};

TEST(SortedChildren, ApplyTemplatesWithoutSelectAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  std::string document = folder.write(
      "in.xml", "<main>\n  j\n  <sub n=\"7\">d</sub>\n  f<!--c-->\n  <sub n=\"3\">h</sub><?p x?>\n  i\n"
                "  <other n=\"5\">e</other>\n  b\n</main>");
  for (const char *sort : kSorts)
    for (const char *from : {"main", "/"}) {
      std::string sheet =
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
          "<xsl:template match=\"" + std::string(from) + "\"><out><xsl:apply-templates>" + sort +
          "</xsl:apply-templates></out></xsl:template>\n"
          "<xsl:template match=\"node()\">[<xsl:value-of select=\"normalize-space(.)\"/>]</xsl:template>\n"
          "</xsl:stylesheet>\n";
      std::string path = folder.write("t.xsl", sheet);
      EXPECT_EQ(trimmed(xslttest::library_result(path, document)), trimmed(xslttest::xsltproc_result(path, document)))
          << sort << " from " << from;
    }
}

}  // namespace
