// xsl:number level="any" with count and from patterns over generated trees,
// against xsltproc: from patterns that match ancestors, preceding nodes,
// nodes inside preceding subtrees, several nodes or none, and the numbered
// node itself; every element, text, comment and attribute x numbered.
//
// Kept difference: xsltproc lists some text nodes of "//node()" out of
// document order, so the numbers are compared as sorted lists. Every row
// must otherwise give xsltproc's numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

class TreeWriter {
 public:
  explicit TreeWriter(unsigned seed) : random_(seed) {}

  std::string document() {
    std::string out = "<r>";
    for (int i = 0; i < 3; ++i) element(out, 0);
    return out + "</r>";
  }

 private:
  std::mt19937 random_;

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void element(std::string &out, int depth) {
    const char *name = below(3) == 0 ? "a" : below(2) ? "b" : "c";
    out += std::string("<") + name + (below(3) == 0 ? " x='1'>" : ">");
    for (int i = below(4); i > 0; --i) {
      switch (depth < 4 ? below(4) : 3) {
        case 0:
        case 1: element(out, depth + 1); break;
        case 2: out += "<!--k-->"; break;
        default: out += "t"; break;
      }
    }
    out += std::string("</") + name + ">";
  }
};

// The texts of the result's <n> elements, sorted.
std::vector<std::string> numbers_of(const std::string &result) {
  std::vector<std::string> numbers;
  for (size_t at = result.find("<n>"); at != std::string::npos; at = result.find("<n>", at + 3)) {
    size_t end = result.find("</n>", at);
    if (end == std::string::npos) break;
    numbers.push_back(result.substr(at + 3, end - at - 3));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

TEST(NumberAnyLevelOracle, CountAndFromPatternsOverGeneratedTrees) {
  QUORVEL_REQUIRE_XSLTPROC();
  const std::vector<std::string> counts = {"a", "b|c", "node()", "*", "text()", "a[@x]", "c//b", "comment()|a"};
  const std::vector<std::string> froms = {"", "b", "a|c", "c[@x]", "r", "*", "b/a", "text()"};
  xslttest::ScratchFolder folder;
  int compared = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::string document = folder.write("d" + std::to_string(seed) + ".xml", TreeWriter(seed).document());
    std::string body;
    for (size_t i = 0; i < 4; ++i) {
      const std::string &count = counts[(seed * 3 + i) % counts.size()];
      const std::string &from = froms[(seed + i * 5) % froms.size()];
      body += "<xsl:number level='any' count='" + count + "'" + (from.empty() ? "" : " from='" + from + "'") + "/>,";
    }
    std::string sheet = folder.write(
        "t" + std::to_string(seed) + ".xsl",
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><z><xsl:for-each select='//node()'><n>" + body +
            "</n></xsl:for-each><xsl:for-each select='//@x'><n>" + body +
            "</n></xsl:for-each></z></xsl:template></xsl:stylesheet>");
    std::vector<std::string> expected = numbers_of(xslttest::xsltproc_result(sheet, document, folder.path()));
    ASSERT_FALSE(expected.empty()) << "seed " << seed;
    EXPECT_EQ(numbers_of(xslttest::library_result(sheet, document, folder.path())), expected)
        << "seed " << seed << ": " << body;
    ++compared;
  }
  EXPECT_EQ(compared, 12);
}

}  // namespace
