// Muenchian grouping in its usual spellings (generate-id of the node
// against that of the key's first, count of the node united with the key's
// first, the key's last or second) over keys of many match forms: plain
// element names (alone and in unions longer than the index build's name
// list), prefixed names, names alike in length, an element name in a
// default namespace, names longer than 255 bytes, wildcards, steps with
// predicates and parents, several declarations of one name and attribute
// matches. Generated documents, every result compared with xsltproc.
//
// Kept difference: where several xsl:key declarations share a name,
// libxslt leaves key()'s nodes in declaration order, so a positional
// predicate on it picks another node than document order gives. xsltproc
// therefore runs the same key declared once with the union of the matches,
// which means the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

std::string cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string &part : parts) out += part;
  return out;
}

const std::string kLongName = "long" + std::string(296, 'n');

// One key: its declarations' matches (one xsl:key each) and the use
// expression they share, which the lookups evaluate at each node too.
struct KeyRow {
  std::vector<std::string> matches;
  const char *use;
};

const std::vector<KeyRow> &key_rows() {
  static const std::vector<KeyRow> rows = {
      {{"item"}, "@g"},
      {{"item | items | itex | x | y"}, "@g"},
      {{"item|itex"}, "@g"},
      {{"p:item"}, "@g"},
      {{"p:*"}, "@g"},
      {{"*"}, "@g"},
      {{"item[@g = '1']"}, "@g"},
      {{"x/item"}, "@g"},
      {{"//item"}, "@g"},
      {{"x//item | p:item"}, "@g"},
      {{"item", "items"}, "@g"},
      {{"item", "@g"}, "string(.)"},
      {{"@g"}, "."},
      {{kLongName}, "@g"},
      {{"item[1]"}, "@g"},
      {{"node()[@g]"}, "@g"},
      {{"d:item"}, "@g"},
  };
  return rows;
}

// The grouping tests, each naming the group's first node.
const char *const kShapes[] = {
    "generate-id(.) = generate-id(key('k', USE)[1])",
    "count(. | key('k', USE)[1]) = 1",
    "generate-id() = generate-id(key('k', USE))",
    "count(key('k', USE)[last()] | .) = 1",
    "generate-id(.) = generate-id(key('k', USE)[2])",
    "not(generate-id(.) != generate-id(key('k', USE)[1]))",
};

std::string replace_use(std::string text, const std::string &use) {
  for (size_t at; (at = text.find("USE")) != std::string::npos;) text.replace(at, 3, use);
  return text;
}

// The stylesheet with one xsl:key per match, or (`joined`) with a single
// one whose match is their union, which means the same.
std::string stylesheet(const KeyRow &row, bool joined) {
  std::string keys;
  std::string all;
  for (const std::string &match : row.matches) {
    if (!joined) keys += cat({"<xsl:key name='k' match=\"", match, "\" use='", row.use, "'/>"});
    all += cat({all.empty() ? "" : " | ", match});
  }
  if (joined) keys = cat({"<xsl:key name='k' match=\"", all, "\" use='", row.use, "'/>"});
  std::string body;
  for (size_t s = 0; s < sizeof kShapes / sizeof kShapes[0]; ++s) {
    std::string test = replace_use(kShapes[s], row.use);
    body += cat({"[", std::to_string(s), ":<xsl:for-each select=\"(//* | //@*)[", test, "]\">",
                 "<xsl:value-of select='name()'/>=<xsl:value-of select='", row.use, "'/>:",
                 "<xsl:value-of select=\"count(key('k', ", row.use, "))\"/>,",
                 "<xsl:value-of select=\"name(key('k', ", row.use, ")[last()])\"/>;</xsl:for-each>]"});
  }
  return cat({"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' ",
              "xmlns:p='urn:p' xmlns:d='urn:d'><xsl:output method='text'/>", keys,
              "<xsl:template match='/'>", body, "</xsl:template></xsl:stylesheet>"});
}

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}
  std::string document() {
    std::string children;
    for (int i = 0; i < 6; ++i) children += element(0);
    return cat({"<r xmlns:p='urn:p'>", children, "<w xmlns='urn:d'>", element(1), element(1), "</w></r>"});
  }

 private:
  std::mt19937 random_;

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string element(int depth) {
    static const std::vector<std::string> names = {"item", "item", "item", "items", "itex", "mite", "x",
                                                   "y",    "p:item", "p:itex", kLongName};
    const std::string &name = names[static_cast<size_t>(below(static_cast<int>(names.size())))];
    std::string attributes = below(4) < 3 ? cat({" g='", std::to_string(below(3)), "'"}) : "";
    std::string children;
    for (int i = depth < 4 ? below(4) : 0; i > 0; --i) children += below(4) < 3 ? element(depth + 1) : "t";
    return cat({"<", name, attributes, ">", children, "</", name, ">"});
  }
};

TEST(MuenchianShapes, GroupsAsXsltprocGroups) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  int compared = 0;
  for (size_t row = 0; row < key_rows().size(); ++row)
    for (unsigned run = 0; run < 3; ++run) {
      Generator generator(static_cast<unsigned>(row * 31 + run + 500));
      std::string name = cat({"g", std::to_string(row), "_", std::to_string(run)});
      std::string xsl = folder.write(name + ".xsl", stylesheet(key_rows()[row], false));
      std::string joined = folder.write(name + "j.xsl", stylesheet(key_rows()[row], true));
      std::string xml = folder.write(name + ".xml", generator.document());
      std::string expected = xslttest::xsltproc_result(joined, xml);
      ASSERT_FALSE(expected.empty()) << key_rows()[row].matches[0];
      EXPECT_EQ(xslttest::library_result(xsl, xml), expected)
          << "key " << key_rows()[row].matches[0] << "\nover " << xslttest::read_text_file(xml);
      ++compared;
    }
  EXPECT_EQ(compared, static_cast<int>(key_rows().size()) * 3);
}

}  // namespace
