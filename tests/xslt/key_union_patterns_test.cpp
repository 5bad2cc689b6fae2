// xsl:key declarations whose match is a union: each alternative is matched
// by its own steps from the node, and the index holds exactly the nodes
// some alternative matches. Generated unions (descendant steps, predicates,
// attributes, text, prefixed names) over generated documents, every lookup
// compared with xsltproc.
#include <gtest/gtest.h>

#include <algorithm>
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

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // Two to four alternatives, each one a pattern of its own.
  std::string union_pattern() {
    static const std::vector<std::string> alternatives = {
        "a",          "b//c",         "x/a",        "*[@id]",        "@k",          "c[@k = '1']",
        "text()",     "a//*",         "d/@k",       "b/c[1]",        "p:a",         "p:*//b",
        "d[e]",       "/r/b",         "//x//c",     "comment()",     "b[c]/d",      "*[@k][not(@id)]",
        "x//@k",      "a[1]//text()", "node()[@k]", "e[last()]",     "p:a/@k",      "r//d[@k = '2']",
        "attribute::k", "x/attribute::id"};
    int count = 2 + below(3);
    std::string out;
    for (int i = 0; i < count; ++i) out += cat({i ? (below(2) ? " | " : "|") : "", pick(alternatives)});
    return out;
  }

  std::string document() { return cat({"<r xmlns:p='urn:p'>", element(0), element(0), element(0), "</r>"}); }

 private:
  std::mt19937 random_;
  int next_id_ = 0;

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string pick(const std::vector<std::string> &list) {
    return list[static_cast<size_t>(below(static_cast<int>(list.size())))];
  }

  std::string element(int depth) {
    std::string name = pick({"a", "b", "c", "d", "e", "x", "p:a", "p:b"});
    std::string attributes;
    if (below(3) < 2) attributes += cat({" id='n", std::to_string(next_id_++), "'"});
    if (below(2)) attributes += cat({" k='", std::to_string(below(3)), "'"});
    std::string children;
    for (int i = depth < 5 ? below(4) : 0; i > 0; --i) {
      int kind = below(6);
      children += kind < 4 ? element(depth + 1) : kind == 4 ? pick({"1", "2", "t"}) : "<!--2-->";
    }
    return cat({"<", name, attributes, ">", children, "</", name, ">"});
  }
};

// For each value a node's text can have: the nodes the key finds, each by
// its name (or "#" and its depth for text) and the id of the element it is
// or belongs to.
std::string key_stylesheet(const std::string &match) {
  std::string lookups;
  for (const char *value : {"0", "1", "2", "t", "1t", "t1", "2t", "t2", "12", "21", "tt"})
    lookups += cat({"[", value, ":<xsl:for-each select=\"key('k', '", value, "')\">",
                    "<xsl:value-of select='name()'/><xsl:if test='not(name())'>#<xsl:value-of ",
                    "select='count(ancestor::*)'/></xsl:if>/<xsl:value-of select='(ancestor-or-self::*/@id)[last()]'/>,",
                    "</xsl:for-each>]"});
  return cat({"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:p='urn:p'>",
              "<xsl:output method='text'/>",
              "<xsl:key name='k' match=\"", match, "\" use='string(.)'/>",
              "<xsl:key name='k' match='e' use='@k'/>",
              "<xsl:template match='/'>", lookups, "</xsl:template></xsl:stylesheet>"});
}

// The nodes of each lookup sorted: libxml2 puts some text nodes out of
// document order among elements (kept difference), and which nodes a key
// finds is what is compared here.
std::string sorted_lookups(const std::string &text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t close = text.find(']', at);
    if (close == std::string::npos) return out + text.substr(at);
    std::string group = text.substr(at, close - at);
    size_t colon = group.find(':');
    std::vector<std::string> items;
    for (size_t start = colon + 1, comma; (comma = group.find(',', start)) != std::string::npos; start = comma + 1)
      items.push_back(group.substr(start, comma - start));
    std::sort(items.begin(), items.end());
    out += group.substr(0, colon + 1);
    for (const std::string &item : items) out += item + ",";
    out += "]";
    at = close + 1;
  }
  return out;
}

TEST(KeyUnionPatterns, EveryAlternativeIndexesWhatXsltprocIndexes) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  for (unsigned run = 0; run < 40; ++run) {
    Generator generator(run + 9100);
    std::string match = generator.union_pattern();
    std::string name = cat({"k", std::to_string(run)});
    std::string xsl = folder.write(name + ".xsl", key_stylesheet(match));
    std::string xml = folder.write(name + ".xml", generator.document());
    std::string expected = xslttest::xsltproc_result(xsl, xml);
    ASSERT_FALSE(expected.empty()) << match;
    EXPECT_EQ(sorted_lookups(xslttest::library_result(xsl, xml)), sorted_lookups(expected))
        << "match=\"" << match << "\"\nover " << xslttest::read_text_file(xml);
  }
}

}  // namespace
