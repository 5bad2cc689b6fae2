// xsl:number on nodes of a result tree fragment (reached through
// exsl:node-set) counts in that fragment, at every level: generated trees,
// numbered both in the source and in a fragment copy of it, against
// xsltproc.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "transform_run.h"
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
    std::string name = "n";
    name += std::to_string(round);
    std::string xsl = folder.write(name + ".xsl", sheet);
    std::string xml = folder.write(name + ".xml", random_tree(rng));
    std::string expected = xslttest::xsltproc_result(xsl, xml);
    ASSERT_FALSE(expected.empty()) << sheet;
    EXPECT_EQ(xslttest::library_result(xsl, xml), expected) << number;
  }
}

// Level any with a from pattern, over nodes that match it themselves: the
// count starts at the last from node at or before the numbered node (that
// node counting when it matches the count pattern), as xsltproc numbers.
constexpr const char *kFromNumbers[] = {
    "<xsl:number level='any' from='b'/>",
    "<xsl:number level='any' count='a|b' from='b'/>",
    "<xsl:number level='any' count='*' from='a|c'/>",
    "<xsl:number level='any' count='b' from='b'/>",
    "<xsl:number level='any' count='text()|b' from='b'/>",
};

std::string from_sheet(const char *const *numbers, size_t count) {
  std::string body;
  for (size_t i = 0; i < count; ++i) body.append("[").append(numbers[i]).append("]");
  return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
         "<xsl:output method='text'/>"
         "<xsl:template match='/'><xsl:for-each select='//*'><xsl:value-of select='name()'/>=" +
         body + ";</xsl:for-each></xsl:template></xsl:stylesheet>";
}

TEST(XsltNumber, AnyLevelFromMatchingTheNodeItselfAsXsltprocDoes) {
  if (!xslttest::xsltproc_installed()) GTEST_SKIP() << "xsltproc is not installed";
  xslttest::ScratchFolder folder;
  std::mt19937 rng(11);
  const std::string xsl = folder.write("from.xsl", from_sheet(kFromNumbers, std::size(kFromNumbers)));
  for (int round = 0; round < 6; ++round) {
    std::string name = "from";
    name += std::to_string(round);
    std::string xml = folder.write(name + ".xml", random_tree(rng));
    std::string expected = xslttest::xsltproc_result(xsl, xml);
    ASSERT_FALSE(expected.empty()) << xml;
    EXPECT_EQ(xslttest::library_result(xsl, xml), expected) << xslttest::read_text_file(xml);
  }
}

// Levels single and multiple: a node the from pattern matches is itself
// searched (XSLT 1.0 section 7.7, "descendants of the nearest ancestor";
// Saxon-HE gives these numbers). Kept difference: xsltproc tests from
// before count on each node, so such a node numbers nothing.
TEST(XsltNumber, SingleAndMultipleFromMatchingTheNodeItself) {
  constexpr const char *numbers[] = {
      "<xsl:number level='single' count='b' from='b'/>",
      "<xsl:number level='multiple' count='a|b|c' from='a|b'/>",
      "<xsl:number level='multiple' count='b' from='b'/>",
  };
  EXPECT_EQ(xslttest::apply_text(from_sheet(numbers, std::size(numbers)),
                                 "<doc><a>t<c>t<a/><a/></c></a><b/><a>t<a/></a><b>t<b/><b>t</b><c/></b></doc>"),
            "doc=[][][];a=[][1][];c=[][1.1][];a=[][1][];a=[][2][];b=[1][2][1];a=[][3][];a=[][1][];b=[2][4][2];"
            "b=[1][1][1];b=[2][2][2];c=[2][4.3][2];");
}

}  // namespace
