// generate-id() over runs that number many nodes of a document: every
// element, attribute and text node gets its own identifier, and asking
// again (in any order, from another template) gives the same one, for
// documents on both sides of the size where the table is sized at once.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

constexpr char kSheet[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/>"
    "<xsl:template match=\"/\">"
    "<xsl:for-each select=\"//e\"><xsl:value-of select=\"concat(generate-id(), ' ', generate-id(@a), ' ', "
    "generate-id(text()), ' ', generate-id(..), '&#10;')\"/></xsl:for-each>"
    "<xsl:text>--&#10;</xsl:text>"
    "<xsl:for-each select=\"//e\"><xsl:sort select=\"position()\" data-type=\"number\" order=\"descending\"/>"
    "<xsl:value-of select=\"concat(generate-id(text()), ' ', generate-id(@a), ' ', generate-id(), '&#10;')\"/>"
    "</xsl:for-each></xsl:template></xsl:stylesheet>";

std::vector<std::vector<std::string>> rows_of(const std::string &text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    rows.emplace_back();
    for (std::string word; words >> word;) rows.back().push_back(word);
  }
  return rows;
}

TEST(GenerateIdMany, EveryNodeKeepsOneDistinctIdentifier) {
  QuorvelXslt *xslt = quorvel_xslt_parse(kSheet, sizeof kSheet - 1);
  ASSERT_NE(xslt, nullptr);
  for (const size_t count : {1u, 5u, 17u, 300u, 5000u}) {
    std::string source = "<r>";
    for (size_t i = 0; i < count; ++i) source += "<e a=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "</e>";
    source += "</r>";
    QuorvelDocument *doc = quorvel_parse_string(source.data(), source.size(), nullptr);
    ASSERT_NE(doc, nullptr);
    char *out = quorvel_xslt_apply_string(xslt, doc);
    ASSERT_NE(out, nullptr);
    const auto rows = rows_of(out);
    quorvel_free_string(out);
    quorvel_document_free(doc);
    ASSERT_EQ(rows.size(), 2 * count + 1) << count;
    std::set<std::string> seen;
    for (size_t i = 0; i < count; ++i) {
      const auto &first = rows[i];
      const auto &again = rows[2 * count - i];  // the second pass runs backwards
      ASSERT_EQ(first.size(), 4u);
      ASSERT_EQ(again.size(), 3u);
      EXPECT_EQ(first[3], rows[0][3]) << "the parent's identifier changed, " << count;
      EXPECT_EQ(again[0], first[2]) << "text " << i << " of " << count;
      EXPECT_EQ(again[1], first[1]) << "attribute " << i << " of " << count;
      EXPECT_EQ(again[2], first[0]) << "element " << i << " of " << count;
      for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(seen.insert(first[k]).second) << first[k] << " twice, " << count;
    }
    EXPECT_TRUE(seen.insert(rows[0][3]).second);
  }
  quorvel_xslt_free(xslt);
}

}  // namespace
