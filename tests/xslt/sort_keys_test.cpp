// xsl:sort beyond select and data-type: collations and lang (plain or as
// value templates), case-order without a collation, keys given by content,
// and xsl:perform-sort over its content and over nodes of other kinds.
// Saxon-HE gives the same answers for the ordering cases.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"

namespace {

// Feeds sorting instructions to body_result and compares the string it returns, which is either
// the serialised out element or an error code marked as coming from the compile or from the run.
// The source is arranged so that document order differs from the expected orders: the w letters
// mix cases, the attribute z=1 precedes y=0, and the v texts have lengths 10 and then 9.
constexpr const char *kSource =
    "<r z='1' y='0'><w>b</w><w>B</w><w>a</w><w>A</w><v>aaaaaaaaaa</v><v>bbbbbbbbb</v></r>";

// Takes whole xsl:sort elements, not just attributes; they stand before xsl:value-of because
// xsl:sort must come first in xsl:for-each.
std::string sorted_words(const std::string &sort) {
  return xslttest::body_result("<xsl:for-each select='//w'>" + sort + "<xsl:value-of select='.'/></xsl:for-each>",
                               kSource);
}

// The same kind of mistake is expected at two different stages: a literal attribute value is
// rejected when the stylesheet is compiled, whereas a value template is only known at the sort and
// so fails the run.
TEST(XsltSortKeys, CollationLangAndCaseOrder) {
  struct Case {
    const char *why;
    const char *sort;
    const char *expected;
  } cases[] = {
      {"the code point collation ignores case-order",
       "<xsl:sort select='.' collation='http://www.w3.org/2005/xpath-functions/collation/codepoint' "
       "case-order='lower-first'/>",
       "<out>ABab</out>"},
      {"without a collation, letters first and then lower case first",
       "<xsl:sort select='.' lang='en' case-order='lower-first'/>", "<out>aAbB</out>"},
      {"upper case first", "<xsl:sort select='.' case-order='upper-first'/>", "<out>AaBb</out>"},
      {"a collation given by a value template",
       "<xsl:sort select='.' collation=\"{'http://www.w3.org/2005/xpath-functions/collation/codepoint'}\"/>",
       "<out>ABab</out>"},
      {"an unknown collation written plainly fails the compile",
       "<xsl:sort select='.' collation='http://example.com/no-such-collation'/>", "error XTDE1035"},
      {"an unknown collation from a value template fails the run",
       "<xsl:sort select='.' collation=\"{'http://example.com/no-such-collation'}\"/>", "run error XTDE1035"},
      {"a lang that is no language tag fails the compile", "<xsl:sort select='.' lang='en_GB'/>", "error XTSE0020"},
      {"a lang from a value template fails the run", "<xsl:sort select='.' lang=\"{'-en'}\"/>", "run error XTDE0030"},
  };
  for (const Case &c : cases) EXPECT_EQ(sorted_words(c.sort), c.expected) << c.why;
}

// A string key would put 10 before 9, so 9,10, shows that the integer from string-length keeps its
// type. The kind of item decides how sorted output is joined: strings get a space between them,
// text nodes merge into AaBb, and attributes attach to out, y before z because they are sorted by
// value.
TEST(XsltSortKeys, ContentKeysAndPerformSort) {
  struct Case {
    const char *why;
    const char *body;
    const char *expected;
  } cases[] = {
      {"a key given by content is its typed value: 9 before 10",
       "<xsl:for-each select='//v'><xsl:sort><xsl:sequence select='string-length(.)'/></xsl:sort>"
       "<xsl:value-of select='string-length(.)'/>,</xsl:for-each>",
       "<out>9,10,</out>"},
      {"perform-sort over the items of its content",
       "<xsl:perform-sort><xsl:sort select='.' order='descending'/><xsl:sequence select=\"'c', 'a', 'b'\"/>"
       "</xsl:perform-sort>",
       "<out>c b a</out>"},
      {"sorted attribute nodes become attributes of the element being built",
       "<xsl:perform-sort select='/r/@*'><xsl:sort select='.'/></xsl:perform-sort>", "<out y=\"0\" z=\"1\"/>"},
      {"sorted text nodes join without separators",
       "<xsl:perform-sort select='//w/text()'><xsl:sort select='.' case-order='upper-first'/></xsl:perform-sort>",
       "<out>AaBb</out>"},
  };
  for (const Case &c : cases) EXPECT_EQ(xslttest::body_result(c.body, kSource), c.expected) << c.why;
}

}  // namespace
