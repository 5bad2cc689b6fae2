// What an expression reads of the locals, read where they stand on the
// stack: typed atomics keep their type however often they are read, node
// sets stay whole whatever an expression does with them, a value handed to
// a declared type check comes back, and bindings popped and pushed again in
// long loops and deep recursion never mix their values. Also the stripping
// of whitespace by element name, remembered per name, with more names than
// it remembers and names that differ only by namespace.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

using namespace xslttest;

constexpr const char *kXs = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\"";

std::string out30(const std::string &body, const std::string &source, const std::string &declarations = "") {
  return out_text(apply_text(
      stylesheet(declarations + "<xsl:template match=\"/\"><out>" + body + "</out></xsl:template>", "3.0", kXs),
      source));
}

TEST(LocalReads, ValuesReadAgainAndAgain) {
  struct Case {
    const char *name;
    std::string body;
    const char *expected;
  } cases[] = {
      {"typed atomics keep their type at every read, in every iteration",
       "<xsl:variable name=\"d\" select=\"xs:date('2026-12-14')\"/><xsl:variable name=\"n\" "
       "select=\"xs:decimal('1.50')\"/><xsl:for-each select=\"1 to 3\"><xsl:value-of select=\"$d instance of "
       "xs:date, $n * 2, $d + xs:dayTimeDuration('P1D'), $n instance of xs:decimal, $n * .\"/>;</xsl:for-each>",
       "true 3 2026-12-15 true 1.5;true 3 2026-12-15 true 3;true 3 2026-12-15 true 4.5;"},
      {"a node set read by expressions that reorder, filter and join it stays whole",
       "<xsl:variable name=\"e\" select=\"//e\"/><xsl:value-of select=\"reverse($e) ! string(@n), '|', $e[2]/@n, '|', "
       "($e[3] | $e[1])/@n, '|', count($e | $e), '|', $e/@n\"/>",
       "3 2 1 | 2 | 1 3 | 3 | 1 2 3"},
      {"a value checked against a declared type is read afterwards",
       "<xsl:variable name=\"s\" as=\"xs:string*\" select=\"('a', 'b')\"/><xsl:variable name=\"i\" "
       "as=\"xs:integer\" select=\"7\"/><xsl:value-of select=\"$s, $i + 1, $s[2]\"/>",
       "a b 8 b"},
      {"a local shadowing another of its name in a nested scope, and back",
       "<xsl:variable name=\"x\" select=\"'outer'\"/><xsl:for-each select=\"//e[1]\"><xsl:variable name=\"x\" "
       "select=\"@n\"/><xsl:value-of select=\"$x\"/></xsl:for-each><xsl:value-of select=\"$x\"/>",
       "1outer"},
      {"locals popped and pushed again by the thousand do not mix their values",
       "<xsl:variable name=\"all\"><xsl:for-each select=\"1 to 2000\"><xsl:variable name=\"a\" select=\".\"/>"
       "<xsl:variable name=\"b\" select=\"string($a * 2)\"/><xsl:variable name=\"c\" select=\"xs:decimal($a) div "
       "2\"/><xsl:if test=\"number($b) != $a * 2 or $c * 2 != $a\">bad </xsl:if></xsl:for-each></xsl:variable>"
       "<xsl:value-of select=\"string-length($all)\"/>",
       "0"},
      {"deep recursion binds a parameter and a typed local at every level",
       "<xsl:call-template name=\"down\"><xsl:with-param name=\"n\" select=\"300\"/></xsl:call-template>", "45150"},
  };
  const std::string declarations =
      "<xsl:template name=\"down\"><xsl:param name=\"n\"/><xsl:variable name=\"here\" select=\"xs:integer($n)\"/>"
      "<xsl:choose><xsl:when test=\"$n = 0\"><xsl:sequence select=\"0\"/></xsl:when><xsl:otherwise>"
      "<xsl:variable name=\"rest\"><xsl:call-template name=\"down\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
      "</xsl:call-template></xsl:variable><xsl:value-of select=\"$here + number($rest)\"/></xsl:otherwise>"
      "</xsl:choose></xsl:template>";
  for (const Case &c : cases)
    EXPECT_EQ(out30(c.body, "<r><e n=\"1\"/><e n=\"2\"/><e n=\"3\"/></r>", declarations), c.expected) << c.name;
}

// Strip and preserve rules over a source with more distinct element names
// than the stripping remembers at once, and names that share a local part
// across namespaces.
TEST(LocalReads, WhitespaceStrippedByNameWithManyNames) {
  std::string source = "<r xmlns:p=\"urn:p\">";
  for (int i = 0; i < 300; ++i) {
    const std::string number = std::to_string(i);
    source.append("<e").append(number).append("> <i/> </e").append(number).append(">");
  }
  source += "<keep> <i/> </keep><p:keep> <i/> </p:keep><p:drop> <i/> </p:drop></r>";
  std::string sheet =
      stylesheet("<xsl:strip-space elements=\"* p:keep\"/><xsl:preserve-space elements=\"keep e7 e299 p:*\"/>"
                 "<xsl:template match=\"/\"><out><xsl:for-each select=\"r/*\"><xsl:if test=\"text()\">"
                 "<xsl:value-of select=\"name()\"/>,</xsl:if></xsl:for-each>|<xsl:value-of "
                 "select=\"count(//text())\"/></out></xsl:template>",
                 "1.0", "xmlns:p=\"urn:p\" exclude-result-prefixes=\"p\"");
  // e7, e299 and keep are preserved by name; p:keep is stripped, its name
  // test outranking p:*; p:drop is preserved by p:*.
  EXPECT_EQ(out_text(apply_text(sheet, source)), "e7,e299,keep,p:drop,|8");
}

}  // namespace
