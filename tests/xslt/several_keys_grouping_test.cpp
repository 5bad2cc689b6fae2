// Stylesheets with several keys over the same documents: keys matching the
// same element names, a subset or a superset of another key's names, keys
// whose use expression looks up another key while it is built, keys on
// attributes beside keys on elements, use expressions with several values,
// lookups with node-set values, keys nothing matches, and keys over a second
// document read by document(). Muenchian grouping runs in its generate-id
// and count spellings, and also spelled so that no shortcut can recognise
// it; key names are written as literals with and without a prefix and
// computed. Generated documents; every result is compared with xsltproc's.
//
// Kept difference: for a lookup with several values, libxslt leaves key()'s
// nodes in the order of the values rather than in document order, so a
// positional predicate on such a lookup picks another node; the tests take
// positions only on lookups of one value.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

struct SheetRow {
  const char *what;
  const char *keys;  // the xsl:key declarations
  const char *body;  // the content of the template for "/"
};

// Lists, for each group of the key named by the first argument, what the
// group holds; FIRST is the test that picks each group's first node.
const std::vector<SheetRow> &sheet_rows() {
  static const std::vector<SheetRow> rows = {
      {"two keys on one name, nested groups",
       "<xsl:key name='g' match='item' use='@g'/>"
       "<xsl:key name='gl' match='item' use=\"concat(@g, '|', loc)\"/>",
       "<xsl:for-each select=\"//item[FIRST('g', @g)]\"><xsl:sort select=\"count(key('g', @g))\" data-type='number'/>"
       "<xsl:sort select='@g'/><xsl:variable name='v' select='@g'/>[<xsl:value-of select='$v'/>:"
       "<xsl:for-each select=\"key('g', $v)[FIRST('gl', concat($v, '|', loc))]\"><xsl:sort select='loc'/>"
       "(<xsl:value-of select='loc'/>=<xsl:for-each select=\"key('gl', concat($v, '|', loc))\">"
       "<xsl:value-of select='@n'/>,</xsl:for-each>)</xsl:for-each>]</xsl:for-each>"},
      {"a key's names a subset of the first key's",
       "<xsl:key name='wide' match='item|other' use='@g'/><xsl:key name='narrow' match='item' use='@h'/>",
       "<xsl:for-each select=\"//*[FIRST('wide', @g)]\">w<xsl:value-of select=\"concat(name(), @g, ':', "
       "count(key('wide', @g)))\"/>;</xsl:for-each><xsl:for-each select=\"//*[FIRST('narrow', @h)]\">"
       "n<xsl:value-of select=\"concat(name(), @h, ':', count(key('narrow', @h)))\"/>;</xsl:for-each>"},
      {"a key's names a superset of the first key's",
       "<xsl:key name='narrow' match='item' use='@h'/><xsl:key name='wide' match='item|other' use='@g'/>",
       "<xsl:for-each select=\"//*[FIRST('narrow', @h)]\">n<xsl:value-of select=\"concat(name(), @h, ':', "
       "count(key('narrow', @h)))\"/>;</xsl:for-each><xsl:for-each select=\"//*[FIRST('wide', @g)]\">"
       "w<xsl:value-of select=\"concat(name(), @g, ':', count(key('wide', @g)))\"/>;</xsl:for-each>"},
      {"keys on names no element has",
       "<xsl:key name='none' match='absent' use='@g'/><xsl:key name='g' match='item' use='@g'/>"
       "<xsl:key name='none2' match='absent' use='.'/>",
       "<xsl:value-of select=\"count(key('none', '1'))\"/>|<xsl:value-of select=\"count(key('none2', ''))\"/>|"
       "<xsl:for-each select=\"//item[FIRST('none', @g)]\">x</xsl:for-each>|"
       "<xsl:for-each select=\"//item[FIRST('g', @g)]\"><xsl:value-of select='@n'/>,</xsl:for-each>"},
      {"a use expression that builds another key",
       "<xsl:key name='g' match='item' use='@g'/>"
       "<xsl:key name='via' match='item' use=\"concat(key('h', @h)[1]/@n, '-', @g)\"/>"
       "<xsl:key name='h' match='item' use='@h'/>",
       "<xsl:value-of select=\"count(key('g', '1'))\"/>|<xsl:for-each select=\"//item[FIRST('via', "
       "concat(key('h', @h)[1]/@n, '-', @g))]\"><xsl:value-of select=\"concat(@n, ':', count(key('via', "
       "concat(key('h', @h)[1]/@n, '-', @g))))\"/>,</xsl:for-each>"},
      {"keys on attributes beside keys on elements",
       "<xsl:key name='e' match='item' use='@g'/><xsl:key name='a' match='@h' use='.'/>"
       "<xsl:key name='e2' match='item' use='@h'/>",
       "<xsl:for-each select=\"//@h[FIRST('a', .)]\"><xsl:value-of select=\"concat(., ':', count(key('a', .)), "
       "':', ../@n)\"/>,</xsl:for-each>|<xsl:for-each select=\"//item[FIRST('e2', @h)]\">"
       "<xsl:value-of select=\"concat(@h, ':', count(key('e2', @h)), ':', count(key('e', @g)))\"/>,"
       "</xsl:for-each>"},
      {"use with several values, lookups with node sets",
       "<xsl:key name='loc' match='item' use='loc'/><xsl:key name='g' match='item' use='@g'/>",
       "<xsl:for-each select=\"//loc[FIRST('loc', .)]\"><xsl:value-of select=\"concat(., ':', "
       "count(key('loc', .)))\"/>,</xsl:for-each>|<xsl:for-each select=\"//item[FIRST('loc', loc[1])]\">"
       "<xsl:value-of select='@n'/>,</xsl:for-each>|<xsl:value-of select=\"count(key('loc', //loc))\"/>|"
       "<xsl:for-each select=\"key('loc', //item[@g='1']/loc)\"><xsl:value-of select='@n'/>,</xsl:for-each>"},
      {"key names prefixed, unprefixed and computed",
       "<xsl:key name='p:g' match='item' use='@h'/><xsl:key name='g' match='item' use='@g'/>",
       "<xsl:for-each select=\"//item[FIRST('p:g', @h)]\"><xsl:value-of select=\"concat(@n, ':', "
       "count(key('p:g', @h)), ':', count(key('g', @g)), ':', count(key(concat('p:', 'g'), @h)), ':', "
       "count(key(substring('pg', 2), @g)))\"/>,</xsl:for-each>|<xsl:for-each select=\"//item[FIRST('g', @g)]\">"
       "<xsl:value-of select=\"concat(count(key('g', @g)), count(key('p:g', @g)))\"/>,</xsl:for-each>"},
      {"keys over the source and a second document",
       "<xsl:key name='g' match='item' use='@g'/><xsl:key name='h' match='item' use='@h'/>",
       "<xsl:for-each select=\"document('other.xml')//item[FIRST('g', @g)]\"><xsl:value-of select=\"concat(@n, "
       "':', count(key('g', @g)), ':', count(key('h', @h)))\"/>,</xsl:for-each>|<xsl:for-each "
       "select=\"//item[FIRST('h', @h)]\"><xsl:value-of select=\"concat(@n, ':', count(key('h', @h)), ':', "
       "count(key('g', @g)))\"/>,</xsl:for-each>|<xsl:for-each select=\"document('other.xml')//item"
       "[FIRST('h', @h)]\"><xsl:value-of select=\"concat(@n, ':', count(key('h', @h)))\"/>,</xsl:for-each>"},
      {"a key on text nodes",
       "<xsl:key name='t' match='loc/text()' use='.'/><xsl:key name='g' match='item' use='@g'/>",
       "<xsl:for-each select=\"//loc/text()[FIRST('t', .)]\"><xsl:value-of select=\"concat(., ':', "
       "count(key('t', .)), ':', ../../@n)\"/>,</xsl:for-each>|<xsl:for-each select=\"//item[FIRST('t', "
       "string(loc))]\"><xsl:value-of select='@n'/>,</xsl:for-each>"},
      {"keys over a temporary tree with several elements at its top",
       "<xsl:key name='g' match='item' use='@g'/>",
       "<xsl:variable name='t'><item g='1' n='a'/><item g='1' n='b'><item g='2' n='c'/></item>x<item g='2' "
       "n='d'/></xsl:variable><xsl:for-each select=\"exsl:node-set($t)//item[FIRST('g', @g)]\">"
       "<xsl:value-of select=\"concat(@n, ':', count(key('g', @g)))\"/>,</xsl:for-each>|"
       "<xsl:for-each select=\"//item[FIRST('g', @g)]\"><xsl:value-of select='@n'/>,</xsl:for-each>"},
  };
  return rows;
}

// The spellings of "this node is the first of its group" in key K for the
// value V.
const char *const kFirstTests[] = {
    "generate-id(.) = generate-id(key(K, V)[1])",
    "generate-id() = generate-id(key(K, V)[1])",
    "generate-id(key(K, V)[1]) = generate-id()",
    "count(. | key(K, V)[1]) = 1",
    "count(key(K, V)[1] | .) = 1",
    "1 = count(. | key(K, V)[1])",
    "generate-id(key(K, V)) = generate-id(.)",
    "generate-id(.) = generate-id(key(K, V))",
    // current() is the instruction's node, not the one the predicate tests
    // (taken for `.`, the two halves would contradict each other).
    "not(generate-id(current()) = generate-id(key(K, V)[1])) and generate-id(.) = generate-id(key(K, V)[1])",
    // Other positions than the first.
    "generate-id(.) = generate-id(key(K, V)[2])",
    "generate-id(key(K, V)[last()]) = generate-id()",
    "generate-id(key(K, V)[1.0]) = generate-id(.)",
    // Beyond any shortcut: the same test written around it.
    "string(generate-id(.)) = generate-id(key(K, V)[position() = 1])",
    "count(. | key(K, V)[1]) = 2 - 1",
};

// FIRST(K, V) in the body replaced with the spelling.
std::string with_first_test(std::string body, const std::string &test) {
  for (size_t at; (at = body.find("FIRST(")) != std::string::npos;) {
    size_t comma = body.find(", ", at), end = comma, depth = 1;
    for (end = comma + 2; end < body.size() && depth > 0; ++end)
      depth += body[end] == '(' ? 1 : body[end] == ')' ? -1 : 0;
    std::string key = body.substr(at + 6, comma - at - 6), value = body.substr(comma + 2, end - 1 - comma - 2);
    std::string spelled = test;
    for (size_t k; (k = spelled.find("K, V")) != std::string::npos;) spelled.replace(k, 4, key + ", " + value);
    body.replace(at, end - at, spelled);
  }
  return body;
}

std::string stylesheet(const SheetRow &row, const std::string &test) {
  return std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                     "xmlns:p='urn:p' xmlns:exsl='http://exslt.org/common'>"
                     "<xsl:output method='text'/>") +
         row.keys + "<xsl:template match='/'>" + with_first_test(row.body, test) +
         "</xsl:template></xsl:stylesheet>";
}

// Items and other elements at several depths, with group attributes of a
// few values (sometimes missing) and zero to two loc children.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}
  std::string document() {
    std::string children;
    for (int i = 0; i < 12; ++i) children += element(0);
    return "<r>" + children + "</r>";
  }

 private:
  std::mt19937 random_;
  int serial_ = 0;

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string element(int depth) {
    std::string name = below(4) == 0 ? "other" : "item";
    std::string out = "<" + name + " n='" + std::to_string(serial_++) + "'";
    if (below(6) > 0) out += " g='" + std::to_string(below(3)) + "'";
    if (below(6) > 0) out += " h='" + std::to_string(below(4)) + "'";
    out += ">";
    for (int l = below(3); l > 0; --l) out += "<loc>" + std::string(below(2) ? "north" : "south east") + "</loc>";
    for (int c = depth < 3 ? below(3) : 0; c > 0; --c) out += element(depth + 1);
    return out + "</" + name + ">";
  }
};

TEST(SeveralKeysGrouping, GeneratedDocumentsGroupAsXsltprocGroups) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  int compared = 0;
  for (size_t row = 0; row < sheet_rows().size(); ++row)
    for (size_t t = 0; t < sizeof kFirstTests / sizeof kFirstTests[0]; ++t)
      for (unsigned run = 0; run < 2; ++run) {
        unsigned seed = static_cast<unsigned>(row * 131 + t * 7 + run + 9);
        std::string xsl = folder.write("k.xsl", stylesheet(sheet_rows()[row], kFirstTests[t]));
        std::string xml = folder.write("d.xml", Generator(seed).document());
        folder.write("other.xml", Generator(seed + 1000).document());
        std::string expected = xslttest::xsltproc_result(xsl, xml, folder.path());
        ASSERT_FALSE(expected.empty()) << sheet_rows()[row].what << " / " << kFirstTests[t] << "\n"
                                       << xslttest::read_text_file(xsl) << "\n" << xslttest::read_text_file(xml);
        EXPECT_EQ(xslttest::library_result(xsl, xml, folder.path()), expected)
            << sheet_rows()[row].what << " / " << kFirstTests[t] << "\nover " << xslttest::read_text_file(xml);
        ++compared;
      }
  EXPECT_EQ(compared, static_cast<int>(sheet_rows().size() * (sizeof kFirstTests / sizeof kFirstTests[0]) * 2));
}

}  // namespace
