// Which binding a variable reference finds when names repeat: locals over
// globals (also a global first evaluated while a local of its name is in
// scope), inner locals over outer ones and back once the inner one ends
// (whether or not the outer one was read first), XPath range variables,
// template and function parameters over the caller's locals.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

// Each row is a set of top-level declarations in which one variable name is bound more than once,
// with the text that shows which binding each reference found. text_output wraps the declarations
// in a stylesheet and runs it over a fixed two-item document; the test compares the whole text.
// The bound values differ within a row, so a reference that finds the wrong binding changes the
// output.
struct Case {
  const char *name;
  // Becomes the stylesheet's version attribute. The range variable row needs 2.0: its xsl:value-of
  // selects five items, and under 1.0 rules only the first would be written.
  const char *version;
  const char *declarations;  // top-level declarations; the template of "/" among them
  const char *expected;      // the text output
};

// The f and func prefixes are declared for every row, though only the function row uses them. Text
// output carries no XML declaration or markup, which lets the caller test for equality, spaces
// included.
std::string text_output(const Case &c) {
  std::string sheet = std::string("<xsl:stylesheet version=\"") + c.version +
                      "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns:f=\"urn:f\" "
                      "xmlns:func=\"http://exslt.org/functions\" extension-element-prefixes=\"func\" "
                      "exclude-result-prefixes=\"f\">"
                      "<xsl:output method=\"text\"/>" +
                      c.declarations + "</xsl:stylesheet>";
  // Two a elements make each xsl:for-each over r/a bind its inner variable twice, so a binding
  // left over from the first round would show in the second or after the loop.
  return xslttest::apply_text(sheet, "<r><a>1</a><a>2</a></r>");
}

TEST(VariableScopeShadowing, EachReferenceFindsTheNearestBinding) {
  // In the template parameter row the passed value is computed in the caller, giving
  // caller-passed. The second call passes nothing, so the default runs in the called template,
  // where $v is still the global: global-default. In the node-set row the predicate filters the
  // outer $n, since a variable is not in scope in its own select: at item 1 it leaves 2, written
  // as 1:2, and the final count of the outer $n is 2. In the range row 1 * 10 + 7 is 17, and the
  // let gives 1 + 5 = 6.
  const Case cases[] = {
      {"local over a global read through another global", "1.0",
       "<xsl:variable name=\"g\" select=\"'global'\"/>"
       "<xsl:variable name=\"h\" select=\"concat($g, '-h')\"/>"
       "<xsl:template match=\"/\"><xsl:variable name=\"g\" select=\"'local'\"/>"
       "<xsl:value-of select=\"concat($h, ' ', $g)\"/></xsl:template>",
       "global-h local"},
      {"global read before and after a local of its name", "1.0",
       "<xsl:param name=\"p\" select=\"'global'\"/>"
       "<xsl:template match=\"/\"><xsl:value-of select=\"$p\"/><xsl:for-each select=\"r/a\">"
       "<xsl:variable name=\"p\" select=\"concat('local', .)\"/><xsl:value-of select=\"concat(' ', $p)\"/>"
       "</xsl:for-each><xsl:value-of select=\"concat(' ', $p)\"/></xsl:template>",
       "global local1 local2 global"},
      {"inner local, outer one read first", "1.0",
       "<xsl:template match=\"/\"><xsl:variable name=\"x\" select=\"'outer'\"/><xsl:value-of select=\"$x\"/>"
       "<xsl:for-each select=\"r/a\"><xsl:variable name=\"x\" select=\"concat('in', .)\"/>"
       "<xsl:value-of select=\"concat(' ', $x)\"/></xsl:for-each><xsl:value-of select=\"concat(' ', $x)\"/>"
       "</xsl:template>",
       "outer in1 in2 outer"},
      {"inner local, outer one unread until it ends", "1.0",
       "<xsl:template match=\"/\"><xsl:variable name=\"x\" select=\"'outer'\"/>"
       "<xsl:for-each select=\"r/a\"><xsl:variable name=\"x\" select=\"concat('in', .)\"/>"
       "<xsl:value-of select=\"concat($x, ' ')\"/></xsl:for-each><xsl:value-of select=\"$x\"/></xsl:template>",
       "in1 in2 outer"},
      {"template parameter over the caller's local and a global", "1.0",
       "<xsl:variable name=\"v\" select=\"'global'\"/>"
       "<xsl:template match=\"/\"><xsl:variable name=\"v\" select=\"'caller'\"/>"
       "<xsl:call-template name=\"t\"><xsl:with-param name=\"v\" select=\"concat($v, '-passed')\"/>"
       "</xsl:call-template><xsl:call-template name=\"t\"/><xsl:value-of select=\"$v\"/></xsl:template>"
       "<xsl:template name=\"t\"><xsl:param name=\"v\" select=\"concat($v, '-default')\"/>"
       "<xsl:value-of select=\"concat($v, ' ')\"/></xsl:template>",
       "caller-passed global-default caller"},
      {"node-set local read in a predicate of an inner one", "1.0",
       "<xsl:template match=\"/\"><xsl:variable name=\"n\" select=\"r/a\"/>"
       "<xsl:for-each select=\"$n\"><xsl:variable name=\"n\" select=\"$n[. != current()]\"/>"
       "<xsl:value-of select=\"concat(., ':', $n, ' ')\"/></xsl:for-each><xsl:value-of select=\"count($n)\"/>"
       "</xsl:template>",
       "1:2 2:1 2"},
      {"range variables over a local of their name", "2.0",
       "<xsl:template match=\"/\"><xsl:variable name=\"x\" select=\"5\"/><xsl:variable name=\"y\" select=\"7\"/>"
       "<xsl:value-of select=\"(for $x in (1, 2) return $x * 10 + $y), $x, "
       "(let $y := 1 return $y + $x), some $x in (1, 2) satisfies $x = 5\"/></xsl:template>",
       "17 27 5 6 false"},
      {"function parameter over the caller's local", "1.0",
       "<func:function name=\"f:twice\"><xsl:param name=\"x\"/><func:result select=\"$x * 2\"/></func:function>"
       "<xsl:template match=\"/\"><xsl:variable name=\"x\" select=\"3\"/>"
       "<xsl:value-of select=\"concat(f:twice(4), ' ', $x, ' ', f:twice($x))\"/></xsl:template>",
       "8 3 6"},
  };
  for (const Case &c : cases) EXPECT_EQ(text_output(c), c.expected) << c.name;
}

}  // namespace
