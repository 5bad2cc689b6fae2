// Expressions that reach one item again and again inside a loop: a
// variable's item by a position held in another variable, a child or a
// preceding sibling at a fixed position, and the accumulating parameter of
// xsl:iterate. These are answered by lookups and in-place appends rather
// than by walks and copies; the rows pin the answers of every such path
// (positions that are no whole number or out of range, items of every
// kind, lists long enough for the lookup tables, shadowing, xsl:break,
// nested iterations). Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"

namespace {

// Runs template bodies that pick items by position or grow a list, and compares each whole result
// with a fixed string. A test holds an array of rows, and its loop passes each body and source to
// xslttest::body_result. Two documents serve all rows: a short one with mixed node kinds, where
// positions can be counted by hand, and a generated one with long sibling lists. The rows share no
// state beyond these constant texts, so their order doesn't matter.
struct Row {
  const char *source;
  // Instructions whose output comes back inside an out element; the row's source is the document
  // they read.
  const char *body;
  const char *expected;
};

// There is no white space between the tags, so node() positions can be counted directly: the first
// g has seven child nodes, p, text, p, comment, q, p, p. Five p elements are spread over two
// parents, so //p and g[1]/p differ in length. Adding a node or a line break here shifts many
// expected values.
constexpr char kShort[] =
    "<d><g id='a'><p n='1'/>t1<p n='2'/><!--c--><q n='x'/><p n='3'/><p n='4'/></g>"
    "<g id='b'><p n='5'/><q n='y'/></g></d>";

// Thirty p and q pairs under one element, with a text after every third p
// and a comment after every fourth.
const char *long_source() {
  // Built on the first call and kept for the rest of the run, because rows store the pointer
  // returned below and read it later. A local string without static would leave them dangling.
  static const std::string text = [] {
    std::string made = "<d><g>";
    for (int i = 1; i <= 30; ++i) {
      made += "<p n='" + std::to_string(i) + "'/>";
      // The text goes before the comment when both fall due, as at 12: p, t, comment, q. The full
      // list has 30 p, 30 q, 10 texts and 7 comments, and the expected results depend on both this
      // order and these numbers.
      if (i % 3 == 0) made += "t";
      if (i % 4 == 0) made += "<!--c-->";
      made += "<q n='q" + std::to_string(i) + "'/>";
    }
    return made + "</g></d>";
  }();
  return text.c_str();
}

// A variable holding a number as the predicate over a variable, a path or a step.
TEST(RepeatedAccess, VariablePositions) {
  // A numeric predicate is compared with the position; another value is tested for truth. So 1.5,
  // 0 and -1 match nothing, while the string '2' and the node in $node are true for every item and
  // keep all 5. number('3') is a double but still a whole number, so it selects the third. //q[1]
  // finds the first q of each g, so $one holds two items and $one[$k + 1] exists, giving the count
  // 1.
  const Row rows[] = {
      {kShort,
       "<xsl:variable name='ps' select='//p'/><xsl:for-each select='0 to count($ps) + 1'>"
       "<xsl:variable name='i' select='.'/>[<xsl:value-of select='$ps[$i]/@n'/>]</xsl:for-each>",
       "<out>[][1][2][3][4][5][]</out>"},
      {kShort,
       "<xsl:variable name='as' select='//@n'/><xsl:for-each select='1 to 3'>"
       "<xsl:variable name='i' select='.'/><xsl:value-of select='name($as[$i]), string($as[$i])'/>"
       ";</xsl:for-each>",
       "<out>n 1;n 2;n x;</out>"},
      {kShort,
       "<xsl:variable name='s' select=\"('x', 'y', 'z')\"/><xsl:variable name='i' select='2'/>"
       "<xsl:value-of select=\"$s[$i], $s[$i + 1], $s[$i][. = 'y'], count($s[$i][2])\"/>",
       "<out>y z y 0</out>"},
      {kShort,
       "<xsl:variable name='ps' select='//p'/><xsl:variable name='h' select='1.5'/>"
       "<xsl:variable name='t' select=\"'2'\"/><xsl:variable name='z' select='0'/>"
       "<xsl:variable name='m' select='-1'/>"
       "<xsl:value-of select='count($ps[$h]), count($ps[$t]), count($ps[$z]), count($ps[$m])'/>",
       "<out>0 5 0 0</out>"},
      {kShort,
       "<xsl:variable name='ps' select='//p'/><xsl:variable name='node' select='//q[1]'/>"
       "<xsl:variable name='i' select=\"number('3')\"/>"
       "<xsl:value-of select='count($ps[$node]), $ps[$i]/@n, (//p)[$i]/@n, //g[1]/p[$i]/@n'/>",
       "<out>5 3 3 3</out>"},
      {kShort,
       "<xsl:variable name='one' select='//q[1]'/><xsl:variable name='k' select='1'/>"
       "<xsl:value-of select='$one[$k]/@n, count($one[$k + 1])'/>",
       "<out>x 1</out>"},
      {kShort,
       "<xsl:variable name='ps' select='//p'/><xsl:variable name='i' select='2'/>"
       "<xsl:value-of select=\"$ps[$i][@n = '2']/@n, count($ps[$i][@n = '3']), $ps[$i]/../@id\"/>",
       "<out>2 0 a</out>"},
  };
  // The body is printed on a mismatch because a row has no description of its own.
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, row.source), row.expected) << row.body;
}

// preceding-sibling with a fixed position, over short and long sibling lists of every node kind.
TEST(RepeatedAccess, PrecedingSiblingPositions) {
  // On this axis positions count backwards from the context node. For p 3 in the short document,
  // *[1] is q and *[2] is p 2, while node()[2] is the comment. Attributes have no siblings, so
  // their count is 0. In the long document the third node back from p 13 is the text t, after q 12
  // and the comment; its name is empty, so that entry is blank. Some strings are split in
  // mid-word, and the compiler joins the pieces without a space.
  const Row rows[] = {
      {kShort,
       "<xsl:for-each select='//p'><xsl:value-of select='preceding-sibling::p[1]/@n'/>"
       "|<xsl:value-of select='preceding-sibling::*[2]/@n'/>"
       "|<xsl:value-of select='name(preceding-sibling::node()[1])'/>"
       "|<xsl:value-of select='count(preceding-sibling::p[3])'/>;</xsl:for-each>",
       "<out>|||0;1|||0;2|2|q|0;3|x|p|1;|||0;</out>"},
      {kShort,
       "<xsl:variable name='k' select='2'/><xsl:for-each select='//p'>"
       "<xsl:value-of select='string(preceding-sibling::node()[$k])'/>"
       ",<xsl:value-of select='preceding-sibling::text()[1]'/>;</xsl:for-each>",
       "<out>,;,t1;c,t1;,t1;,;</out>"},
      {kShort,
       "<xsl:value-of select='count(//@n/preceding-sibling::node()[1]), //text()/preceding-sibling::*[1]/@n,"
       " count(/d/preceding-sibling::node()[1]), count(//comment()/preceding-sibling::p[2])'/>",
       "<out>0 1 0 1</out>"},
      {long_source(),
       "<xsl:for-each select='//q'>"
       "<xsl:value-of select='preceding-sibling::p[1]/@n, preceding-sibling::q[2]/@n, count(preceding-siblin"
       "g::comment()[1])'/>;</xsl:for-each>",
       "<out>1 0;2 0;3 q1 0;4 q2 1;5 q3 1;6 q4 1;7 q5 1;8 q6 1;9 q7 1;10 q8 1;11 q9 1;12 q10 1;13 q11 1;14 q"
       "12 1;15 q13 1;16 q14 1;17 q15 1;18 q16 1;19 q17 1;20 q18 1;21 q19 1;22 q20 1;23 q21 1;24 q22 1;25 q2"
       "3 1;26 q24 1;27 q25 1;28 q26 1;29 q27 1;30 q28 1;</out>"},
      {long_source(),
       "<xsl:for-each select='//p'>"
       "<xsl:value-of select='preceding-sibling::node()[3] ! (if (. instance of element()) then @n else name"
       "())'/>;</xsl:for-each>",
       "<out>;;q1;3;4;q4;6;q6;8;9;q9;q10;;q12;q13;15;16;q16;18;q18;20;21;q21;q22;;q24;q25;27;28;q28;</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, row.source), row.expected) << row.body;
}

// A child step keeping one position, evaluated again and again from the same element.
TEST(RepeatedAccess, ChildPositions) {
  // An empty sequence adds nothing to the output, but a zero-length string is still an item with a
  // separator on each side. In the first row, position 2 is a text node with an empty name, so the
  // result 1 2  2 has two spaces; at position 5 there is no fifth p, so its @n vanishes and 0 q 4
  // is left. In the last row $g changes from one g to the next, so an answer found for the first
  // parent must not serve the second, which has one p.
  const Row rows[] = {
      {kShort,
       "<xsl:variable name='r' select='/'/><xsl:for-each select='0 to 6'><xsl:variable name='i' select='.'/>"
       "<xsl:value-of select='count($r/d/g[1]/p[$i]), $r/d/g[1]/p[$i]/@n, $r/d/g[1]/node()[$i] ! name(), $r/"
       "d/g[1]/*[$i]/@n'/>;</xsl:for-each>",
       "<out>0;1 1 p 1;1 2  2;1 3 p x;1 4  3;0 q 4;0 p;</out>"},
      {long_source(),
       "<xsl:variable name='g' select='/d/g'/><xsl:for-each select='1 to 32'>"
       "<xsl:variable name='i' select='.'/><xsl:if test='$g/q[$i]'>"
       "<xsl:value-of select='$g/q[$i]/@n, $g/text()[$i]'/></xsl:if>;</xsl:for-each>",
       "<out>q1 t;q2 t;q3 t;q4 t;q5 t;q6 t;q7 t;q8 t;q9 t;q10 t;q11;q12;q13;q14;q15;q16;q17;q18;q19;q20;q21;"
       "q22;q23;q24;q25;q26;q27;q28;q29;q30;;;</out>"},
      {kShort,
       "<xsl:for-each select='//g'><xsl:variable name='g' select='.'/><xsl:for-each select='1 to 3'>"
       "<xsl:variable name='i' select='.'/><xsl:value-of select='$g/p[$i]/@n'/>,</xsl:for-each>"
       ";</xsl:for-each>",
       "<out>1,2,3,;5,,,;</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, row.source), row.expected) << row.body;
}

// `$acc, E` as the next value of $acc, beside every other way of passing it on.
TEST(RepeatedAccess, IterationAppends) {
  // All xsl:with-param values are computed from the old parameters before any changes. In the
  // first row n therefore counts $acc before the append and ends at 4 while $acc holds five items.
  // The comma keeps order and duplicates, so appending ., .. gives ten nodes with each g repeated.
  // In the shadowing row a local acc adds L before N is appended. In the nested row the outer list
  // grows by two items per g, so its counts are 0 and then 2. In the last row $t runs one step
  // ahead, so $acc lacks the fifth e.
  const Row rows[] = {
      {kShort,
       "<xsl:iterate select='//p'><xsl:param name='acc' select='()'/><xsl:param name='n' select='0'/>"
       "<xsl:on-completion><xsl:value-of select='$acc'/>|<xsl:value-of select='$n'/></xsl:on-completion>"
       "<xsl:next-iteration><xsl:with-param name='acc' select='$acc, string(@n)'/>"
       "<xsl:with-param name='n' select='count($acc)'/></xsl:next-iteration></xsl:iterate>",
       "<out>1 2 3 4 5|4</out>"},
      {kShort,
       "<xsl:iterate select='//p'><xsl:param name='acc' select='()'/><xsl:on-completion>"
       "<xsl:value-of select=\"count($acc), string-join($acc ! name(), ',')\"/></xsl:on-completion>"
       "<xsl:next-iteration><xsl:with-param name='acc' select='$acc, ., ..'/></xsl:next-iteration>"
       "</xsl:iterate>",
       "<out>10 p,g,p,g,p,g,p,g,p,g</out>"},
      {kShort,
       "<xsl:iterate select='//p'><xsl:param name='acc' select='()'/><xsl:on-completion>"
       "<xsl:value-of select=\"string-join($acc ! string(), '')\"/>|<xsl:value-of select='$acc ! name()'/>"
       "</xsl:on-completion><xsl:next-iteration><xsl:with-param name='acc' select='$acc, @n'/>"
       "</xsl:next-iteration></xsl:iterate>",
       "<out>12345|n n n n n</out>"},
      {kShort,
       "<xsl:iterate select='//p'><xsl:param name='acc' select='0'/><xsl:on-completion>"
       "<xsl:value-of select='$acc'/></xsl:on-completion><xsl:next-iteration>"
       "<xsl:with-param name='acc' select='$acc, count($acc)'/></xsl:next-iteration></xsl:iterate>",
       "<out>0 1 2 3 4 5</out>"},
      {kShort,
       "<xsl:iterate select='//p' xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
       "<xsl:param name='acc' as='xs:integer*' select='()'/><xsl:on-completion>"
       "<xsl:value-of select='sum($acc), count($acc)'/></xsl:on-completion><xsl:next-iteration>"
       "<xsl:with-param name='acc' as='xs:integer*' select='$acc, xs:integer(@n)'/></xsl:next-iteration>"
       "</xsl:iterate>",
       "<out>15 5</out>"},
      {kShort,
       "<xsl:iterate select='//p'><xsl:param name='acc' select='()'/><xsl:on-completion>"
       "<xsl:value-of select='$acc'/></xsl:on-completion><xsl:variable name='acc' select=\"$acc, 'L'\"/>"
       "<xsl:next-iteration><xsl:with-param name='acc' select=\"$acc, 'N' \"/></xsl:next-iteration>"
       "</xsl:iterate>",
       "<out>L N L N L N L N L N</out>"},
      {kShort,
       "<xsl:iterate select='//p'><xsl:param name='acc' select='()'/><xsl:choose><xsl:when test='@n = 3'>"
       "<xsl:break select=\"string-join($acc, ',')\"/></xsl:when><xsl:otherwise><xsl:next-iteration>"
       "<xsl:with-param name='acc' select='$acc , string(@n)'/></xsl:next-iteration></xsl:otherwise>"
       "</xsl:choose></xsl:iterate>",
       "<out>1,2</out>"},
      {kShort,
       "<xsl:iterate select='//g'><xsl:param name='acc' select='()'/><xsl:on-completion>"
       "<xsl:value-of select='$acc'/></xsl:on-completion><xsl:variable name='inner'><xsl:iterate select='p'>"
       "<xsl:param name='acc' select=\"'['\"/><xsl:on-completion>"
       "<xsl:value-of select=\"string-join(($acc, ']'), '')\"/></xsl:on-completion><xsl:next-iteration>"
       "<xsl:with-param name='acc' select='$acc, string(@n)'/></xsl:next-iteration></xsl:iterate>"
       "</xsl:variable><xsl:next-iteration>"
       "<xsl:with-param name='acc' select='$acc, string($inner), count($acc)'/></xsl:next-iteration>"
       "</xsl:iterate>",
       "<out>[1234] 0 [5] 2</out>"},
      {kShort,
       "<xsl:iterate select='//p'><xsl:param name='acc' select='()'/><xsl:param name='t' select='()'/>"
       "<xsl:on-completion><xsl:copy-of select='$acc'/>|<xsl:value-of select='$t'/></xsl:on-completion>"
       "<xsl:next-iteration><xsl:with-param name='acc' select='$acc, $t'/><xsl:with-param name='t'><e>"
       "<xsl:value-of select='@n'/></e></xsl:with-param></xsl:next-iteration></xsl:iterate>",
       "<out><e>1</e><e>2</e><e>3</e><e>4</e>|5</out>"},
  };
  // Equality over the whole text pins the order and number of items as well as their values, so a
  // lost or doubled append shows.
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, row.source), row.expected) << row.body;
}

}  // namespace
