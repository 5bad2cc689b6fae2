// Nodes without a parent (a variable declared `as="element()"` holding a
// constructed element, a text or attribute node made on its own, a copied
// sequence) are each the root of a tree without a document node: they have
// no parent, no siblings and no ancestors, root() returns them, a path from
// "/" raises XPDY0050 there, and match patterns from "/" or "//" never
// match their nodes. A document node made with xsl:document, or a temporary
// tree, stays the root of its tree. Expected answers were taken from
// Saxon-HE on the same stylesheets.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

// The variables every case reads: $e a parentless element with an
// attribute, a child element and a text child; $s four parentless nodes;
// $at a parentless attribute; $t a parentless text node; $d a document
// node; $c copies of the source's elements; $tree a temporary tree.
constexpr char kVariables[] =
    "<xsl:variable name='e' as='element()'><foo a='1'><bar/>t</foo></xsl:variable>"
    "<xsl:variable name='s' as='node()*'><x/><y/>text<xsl:comment>c</xsl:comment></xsl:variable>"
    "<xsl:variable name='at' as='attribute()'><xsl:attribute name='q'>v</xsl:attribute></xsl:variable>"
    "<xsl:variable name='t' as='text()'><xsl:value-of select=\"'t'\"/></xsl:variable>"
    "<xsl:variable name='d' as='document-node()'><xsl:document><r><i/></r></xsl:document></xsl:variable>"
    "<xsl:variable name='c' as='element()*'><xsl:copy-of select='/doc/*'/></xsl:variable>"
    "<xsl:variable name='tree'><foo a='2'><bar q='1'/>t</foo></xsl:variable>";

constexpr char kSource[] = "<doc><a/><b/></doc>";

std::string sheet(const std::string &body) {
  return "<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='3.0'>"
         "<xsl:template match='/'>" +
         std::string(kVariables) + "<o>" + body + "</o></xsl:template></xsl:stylesheet>";
}

// The value of the expression, or "run CODE" when the transform fails.
std::string value_of(const std::string &expression) {
  std::string outcome = xslttest::stylesheet_outcome(sheet("<xsl:value-of select=\"" + expression + "\"/>"),
                                                     kSource, "compile ", "run ");
  return xslttest::outcome_element(outcome, "o");
}

struct Case {
  const char *expression;
  const char *expected;  // the <o> element, or "run CODE"
};

TEST(ParentlessTrees, AxesStopAtTheParentlessRoot) {
  const Case cases[] = {
      {"root($e) is $e", "<o>true</o>"},
      {"count($e/..)", "<o>0</o>"},
      {"count($e/ancestor::node())", "<o>0</o>"},
      {"count($e/bar/ancestor::node())", "<o>1</o>"},
      {"name(root($e/bar))", "<o>foo</o>"},
      {"count($e/preceding::node())", "<o>0</o>"},
      {"count($e/bar/following::node())", "<o>1</o>"},
      {"count($s)", "<o>4</o>"},
      {"count($s[1]/following-sibling::node())", "<o>0</o>"},
      {"count($s[2]/preceding-sibling::node())", "<o>0</o>"},
      {"count($s/..)", "<o>0</o>"},
      {"count($s[1]/following::node())", "<o>0</o>"},
      {"count($s[4]/preceding::node())", "<o>0</o>"},
      {"count($s[1] | $s[2] | $s[1])", "<o>2</o>"},
      {"count($e/@a/ancestor::node())", "<o>1</o>"},
      {"root($e/@a) is $e", "<o>true</o>"},
      {"count($at/..)", "<o>0</o>"},
      {"count($t/..)", "<o>0</o>"},
      {"root($t) is $t", "<o>true</o>"},
      {"count($c/..)", "<o>0</o>"},
      {"count($c[1]/following-sibling::*)", "<o>0</o>"},
      {"count($e//bar)", "<o>1</o>"},
      {"count($e/descendant-or-self::node())", "<o>3</o>"},
      // A document node stays the root of its tree, as does the source's.
      {"count($d/r/ancestor::node())", "<o>1</o>"},
      {"root($d/r/i) is $d", "<o>true</o>"},
      {"count($d//i)", "<o>1</o>"},
      {"count(/doc/a/..)", "<o>1</o>"},
      {"root(/doc/a) is /", "<o>true</o>"},
      {"count(/doc/a/following-sibling::*)", "<o>1</o>"},
  };
  for (const Case &c : cases) EXPECT_EQ(value_of(c.expression), c.expected) << c.expression;
}

TEST(ParentlessTrees, PathsFromTheRootNeedADocumentNode) {
  const Case cases[] = {
      {"count($e/(/))", "run XPDY0050"},
      {"count($e/bar/(/x))", "run XPDY0050"},
      {"count($e/(//bar))", "run XPDY0050"},
      {"count($at/(/))", "run XPDY0050"},
      {"count($t/(/))", "run XPDY0050"},
      {"count($s[2]/(//*))", "run XPDY0050"},
      {"count($d/r/(/)/r)", "<o>1</o>"},
      {"count($tree/foo/(//bar))", "<o>1</o>"},
  };
  for (const Case &c : cases) EXPECT_EQ(value_of(c.expression), c.expected) << c.expression;
}

// The same paths as the whole expression under a focus set by
// xsl:for-each: each form of path from the root, over a node of a
// temporary tree and over a parentless node.
TEST(ParentlessTrees, RootPathFormsUnderAFocus) {
  const struct {
    const char *path;
    const char *in_tree;  // the count from $tree/foo/bar
  } cases[] = {
      {"/", "1"},     {"/foo", "1"},      {"//bar", "1"},     {"/foo/bar[@q]", "1"},
      {"//*", "2"},   {"//node()", "3"},  {"//text()", "1"},  {"/*", "1"},
  };
  for (const auto &c : cases) {
    const std::string count = std::string("<xsl:value-of select='count(") + c.path + ")'/>";
    EXPECT_EQ(xslttest::outcome_element(
                  xslttest::stylesheet_outcome(sheet("<xsl:for-each select='$tree/foo/bar'>" + count + "</xsl:for-each>"),
                                               kSource, "compile ", "run "),
                  "o"),
              std::string("<o>") + c.in_tree + "</o>")
        << c.path;
    EXPECT_EQ(xslttest::stylesheet_outcome(sheet("<xsl:for-each select='$e/bar'>" + count + "</xsl:for-each>"),
                                           kSource, "compile ", "run "),
              "run XPDY0050")
        << c.path;
  }
}

// Which nodes a pattern matches among parentless nodes ("p" after the
// name) and the nodes of a temporary tree ("d").
TEST(ParentlessTrees, PatternsFromTheRootMatchOnlyUnderADocumentNode) {
  const Case cases[] = {
      {"/foo", "<o>[food][food]</o>"},
      {"//bar", "<o>[bard]</o>"},
      {"foo", "<o>[foop][food][food]</o>"},
      {"foo/bar", "<o>[barp][bard]</o>"},
      {"/foo/bar", "<o>[bard]</o>"},
      {"foo//bar", "<o>[barp][bard]</o>"},
      {"//foo", "<o>[food][food]</o>"},
      {"//text()", "<o>[d]</o>"},
      {"text()", "<o>[p][p][d]</o>"},
      {"/", "<o>[Dd]</o>"},
      {"//*[@a]", "<o>[food][food]</o>"},
      {"/*", "<o>[food][food]</o>"},
  };
  for (const Case &c : cases) {
    const std::string stylesheet =
        "<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='3.0'>"
        "<xsl:template match='/'>" +
        std::string(kVariables) +
        "<o><xsl:apply-templates select='$e, $e/bar, $e/text(), $t, $tree, $tree/foo, $tree/foo/node()' mode='m'/>"
        "</o></xsl:template>"
        "<xsl:template match='" +
        c.expression +
        "' mode='m' priority='5'>[<xsl:value-of select=\"if (. instance of document-node()) then 'D' else name()\"/>"
        "<xsl:value-of select=\"if (root(.) instance of document-node()) then 'd' else 'p'\"/>]</xsl:template>"
        "<xsl:template match='node()' mode='m'/></xsl:stylesheet>";
    EXPECT_EQ(xslttest::outcome_element(xslttest::stylesheet_outcome(stylesheet, kSource, "compile ", "run "), "o"),
              c.expected)
        << c.expression;
  }
}

// An attribute or namespace node made on its own is matched by a pattern
// whose first step reaches it on its axis (attribute-or-top,
// namespace-or-top), by name tests with a wildcard prefix and with
// predicates too, but never from "/" or through a parent step.
TEST(ParentlessTrees, PatternsReachParentlessAttributesAndNamespaces) {
  const Case cases[] = {
      {"@q", "[q]"},
      {"//@q", ""},
      {"attribute::*:q", "[q]"},
      {"*/@q", ""},
      {"@q[. = 'v']", "[q]"},
      {"@q[. = 'w']", ""},
      {"@*:q", "[q]"},
      {"@p:r", "[p:r]"},
      {"namespace::*", "[x]"},
      {"namespace::x", "[x]"},
      {"namespace-node()", "[x]"},
      {"//namespace::*", ""},
  };
  for (const Case &c : cases) {
    const std::string stylesheet =
        "<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='3.0' xmlns:p='urn:p' "
        "exclude-result-prefixes='p'><xsl:template match='/'>"
        "<xsl:variable name='at' as='attribute()*'><xsl:attribute name='q'>v</xsl:attribute>"
        "<xsl:attribute name='p:r'>w</xsl:attribute></xsl:variable>"
        "<xsl:variable name='ns' as='node()'><xsl:namespace name='x'>urn:x</xsl:namespace></xsl:variable>"
        "<o><xsl:apply-templates select='$at, $ns' mode='m'/></o></xsl:template>"
        "<xsl:template match=\"" +
        std::string(c.expression) +
        "\" mode='m' priority='5'>[<xsl:value-of select='name()'/>]</xsl:template>"
        "<xsl:template match='node()|@*|namespace-node()' mode='m'/></xsl:stylesheet>";
    EXPECT_EQ(xslttest::outcome_element(xslttest::stylesheet_outcome(stylesheet, kSource, "compile ", "run "), "o"),
              *c.expected ? std::string("<o>") + c.expected + "</o>" : std::string("<o/>"))
        << c.expression;
  }
}

}  // namespace
