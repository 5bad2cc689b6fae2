// xsl:number on nodes of a result tree fragment (reached through
// exsl:node-set) counts in that fragment, at every level: generated trees,
// numbered both in the source and in a fragment copy of it, against
// xsltproc.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xsltproc_oracle.h"

namespace {

// A random tree of a, b and c elements with some text, built with a stack
// of open names.
std::string random_tree(std::mt19937 &rng) {
  std::string out = "<doc>";
  std::string open;
  for (int i = 0; i < 30; ++i) {
    unsigned move = rng() % 3;
    char name = "abc"[rng() % 3];
    if (move == 0 && open.size() < 4) {
      out.append("<").push_back(name);
      out.append(">t");
      open.push_back(name);
    } else if (move == 1 && !open.empty()) {
      out.append("</").push_back(open.back());
      out.append(">");
      open.pop_back();
    } else {
      out.append("<").push_back(name);
      out.append("/>");
    }
  }
  for (; !open.empty(); open.pop_back()) {
    out.append("</").push_back(open.back());
    out.append(">");
  }
  return out + "</doc>";
}

constexpr const char *kNumbers[] = {
    "<xsl:number level='any'/>",
    "<xsl:number level='any' count='a|b'/>",
    "<xsl:number level='multiple' count='c|b' from='a'/>",
    "<xsl:number level='multiple' format='1.1'/>",
    "<xsl:number level='multiple' count='a|b|c' format='1.a'/>",
    "<xsl:number level='single' count='a|c'/>",
    "<xsl:number level='any' count='text()|a'/>",
};

TEST(XsltNumber, CountsInResultTreeFragmentsAsXsltprocDoes) {
  if (!xslttest::xsltproc_installed()) GTEST_SKIP() << "xsltproc is not installed";
  xslttest::ScratchFolder folder;
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    std::string number = kNumbers[round % std::size(kNumbers)];
    std::string sheet =
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
        "xmlns:exsl='http://exslt.org/common' exclude-result-prefixes='exsl'>"
        "<xsl:output method='text'/>"
        "<xsl:template match='/'>"
        "<xsl:variable name='copy'><xsl:copy-of select='doc'/></xsl:variable>"
        "<xsl:for-each select='//*'><xsl:value-of select='name()'/>=" + number + ";</xsl:for-each>|"
        "<xsl:for-each select='exsl:node-set($copy)//*'><xsl:value-of select='name()'/>=" + number +
        ";</xsl:for-each></xsl:template></xsl:stylesheet>";
    std::string xsl = folder.write("n" + std::to_string(round) + ".xsl", sheet);
    std::string xml = folder.write("n" + std::to_string(round) + ".xml", random_tree(rng));
    std::string expected = xslttest::xsltproc_result(xsl, xml);
    ASSERT_FALSE(expected.empty()) << sheet;
    EXPECT_EQ(xslttest::library_result(xsl, xml), expected) << number;
  }
}

}  // namespace
