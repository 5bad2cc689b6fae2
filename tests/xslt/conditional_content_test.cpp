// xsl:where-populated, xsl:on-empty and xsl:on-non-empty: what counts as vacuous (zero-length
// text and strings, empty document nodes) and what does not (attributes,
// namespaces, empty elements), on-non-empty content kept at its place and
// seeing the variables bound before it, both in every kind of sequence
// constructor, sequence-valued variables included; where-populated
// dropping childless elements and zero-length nodes and values. Expected results are
// Saxon-HE's.
#include <gtest/gtest.h>

#include <vector>

#include "result_table.h"

namespace {

using xslttest::ResultCase;

// Runs small stylesheets from one shared table and checks what the three conditional instructions
// add to a result or drop from it. A row carries a label, declarations its body may refer to, the
// body, and the markup expected. A function hands the rows out so that both tests walk the same
// list: one compares results with the expected markup, the other checks that they parse. A new row
// is therefore covered by both tests without further code.
const std::vector<ResultCase> &cases() {
  // Built on the first call and shared by reference afterwards, so neither test needs the other to
  // have run. In the row with two variables named x, the first on-non-empty reads 1 and the second
  // reads 2, and the closing i element makes the content non-empty, so both values stay where they
  // stand. In the for-each row the two i elements copy their text, a and b, while r has no text
  // child of its own and yields the dash.
  static const std::vector<ResultCase> table = {
      {"nothing made: on-empty select",
       "",
       "<out><xsl:copy-of select='/r/none'/><xsl:on-empty select='23'/></out>",
       "<out>23</out>"},
      {"an element made: no on-empty",
       "",
       "<out><x/><xsl:on-empty>E</xsl:on-empty></out>",
       "<out><x/></out>"},
      {"zero-length text and strings are vacuous",
       "",
       "<out><xsl:value-of select='/r/none'/><xsl:sequence select=\"''\"/><xsl:text></xsl:text><xsl:on-empty>E</xsl:on-empty></out>",
       "<out>E</out>"},
      {"an attribute is content",
       "",
       "<out><xsl:attribute name='a'/><xsl:on-empty>E</xsl:on-empty></out>",
       "<out a=\"\"/>"},
      {"an empty element is content",
       "",
       "<out><xsl:element name='e'/><xsl:on-empty>E</xsl:on-empty></out>",
       "<out><e/></out>"},
      {"an empty document node is vacuous",
       "<xsl:variable name='d'><xsl:if test='false()'/></xsl:variable>",
       "<out><xsl:sequence select='$d'/><xsl:on-empty select='1, 2'/></out>",
       "<out>1 2</out>"},
      {"on-non-empty at its place, each seeing its own variable",
       "",
       "<out><xsl:variable name='x' select='1'/><xsl:on-non-empty select='$x'/><xsl:copy-of select='/r/none'/><xsl:variable name='x' select='2'/><xsl:on-non-empty select='$x'/><i/></out>",
       "<out>1 2<i/></out>"},
      {"on-non-empty after vacuous content only",
       "",
       "<out><xsl:value-of select=\"''\"/><xsl:on-non-empty>N</xsl:on-non-empty></out>",
       "<out/>"},
      {"both, with content",
       "",
       "<out><xsl:on-non-empty>[</xsl:on-non-empty><xsl:copy-of select='/r/i'/><xsl:on-non-empty>]</xsl:on-non-empty><xsl:on-empty>E</xsl:on-empty></out>",
       "<out>[<i>a</i><i>b</i>]</out>"},
      {"both, without content",
       "",
       "<out><xsl:on-non-empty>[</xsl:on-non-empty><xsl:copy-of select='/r/none'/><xsl:on-non-empty>]</xsl:on-non-empty><xsl:on-empty>E</xsl:on-empty></out>",
       "<out>E</out>"},
      {"per iteration of for-each",
       "",
       "<out><xsl:for-each select='/r/i, /r'><xsl:copy-of select='text()'/><xsl:on-empty>-</xsl:on-empty></xsl:for-each></out>",
       "<out>ab-</out>"},
      {"in xsl:element and xsl:copy",
       "",
       "<out><xsl:element name='e'><xsl:on-empty>E</xsl:on-empty></xsl:element><xsl:for-each select='/r/i[1]'><xsl:copy><xsl:on-non-empty>N</xsl:on-non-empty><xsl:on-empty>E</xsl:on-empty></xsl:copy></xsl:for-each></out>",
       "<out><e>E</e><i>E</i></out>"},
      {"in a sequence-valued variable",
       "",
       "<xsl:variable name='v' as='item()*'><xsl:sequence select='()'/><xsl:on-empty select=\"'e', 'f'\"/></xsl:variable><out><xsl:value-of select='count($v)'/>:<xsl:value-of select='$v'/></out>",
       "<out>2:e f</out>"},
      {"on-non-empty items keep their identity in a sequence",
       "",
       "<xsl:variable name='v' as='node()*'><xsl:sequence select='/r/i[1]'/><xsl:on-non-empty select='/r/i[2]'/></xsl:variable><out><xsl:value-of select='count($v), $v[2] is /r/i[2]'/></out>",
       "<out>2 true</out>"},
      {"on-empty inside xsl:if in an element",
       "",
       "<out><e><xsl:if test='true()'><xsl:sequence select='()'/><xsl:on-empty><f/></xsl:on-empty></xsl:if></e></out>",
       "<out><e><f/></e></out>"},
      {"a namespace made is content",
       "",
       "<out><xsl:namespace name='p' select=\"'urn:p'\"/><xsl:on-empty>E</xsl:on-empty></out>",
       "<out xmlns:p=\"urn:p\"/>"},
      {"where-populated drops empty elements, text and strings",
       "",
       "<out><xsl:where-populated><a/><b>x</b><xsl:value-of select=\"''\"/><xsl:sequence select=\"'', 'y'\"/><c><xsl:attribute name='n'/></c></xsl:where-populated></out>",
       "<out><b>x</b>y</out>"},
      {"where-populated keeps attributes with a value and drops empty ones",
       "",
       "<out><xsl:where-populated><xsl:attribute name='a'/><xsl:attribute name='b' select=\"'v'\"/></xsl:where-populated></out>",
       "<out b=\"v\"/>"},
      {"where-populated in a sequence-valued variable",
       "",
       "<xsl:variable name='v' as='item()*'><xsl:where-populated><a/><b>x</b><xsl:comment/></xsl:where-populated></xsl:variable><out><xsl:value-of select='count($v)'/></out>",
       "<out>1</out>"},
      {"where-populated then on-empty",
       "",
       "<out><xsl:where-populated><e/></xsl:where-populated><xsl:on-empty>E</xsl:on-empty></out>",
       "<out>E</out>"},
  };
  return table;
}

// Adjacent atomic values in element content are joined by one space, which is why select='1, 2' is
// expected as 1 2 and not as 12. The same rule puts the space between the two on-non-empty values.
TEST(ConditionalContent, ResultsAsSaxonGivesThem) { xslttest::expect_result_table(cases()); }

// Checks a second property of the same rows, that the output can be parsed with namespaces. It
// matters for the xsl:namespace row, whose declaration has to end up on the out element.
TEST(ConditionalContent, ResultsParseWithNamespaces) { xslttest::expect_results_parse(cases()); }

}  // namespace
