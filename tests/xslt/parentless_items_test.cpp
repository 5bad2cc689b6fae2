// Nodes made at the top level of a sequence constructor are items without
// a parent (copies of attributes, document nodes, namespace nodes, empty
// text nodes), and instructions that take sequences treat each kind of
// node as itself: xsl:value-of follows the simple content rules,
// xsl:sequence copies every node kind, patterns and deep-equal see
// parentless nodes. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"
#include "transform_helpers.h"

namespace {

constexpr const char *kSource =
    "<doc a=\"1\" b=\"2\"><e x=\"1\">t</e><!--c--><?p d?><f x=\"1\">t</f>u<g/>v</doc>";

struct Case {
  const char *templates;
  const char *expected;  // the result without its XML declaration
};

std::string without_declaration(std::string text) {
  if (text.rfind("<?xml ", 0) == 0) text.erase(0, text.find("?>") + 2);
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(0, 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(ParentlessItems, BehaveAsTheirKindOfNode) {
  const Case cases[] = {
      // copy-of makes a parentless attribute
      {"<xsl:template match=\"doc\"><xsl:variable name=\"v\" as=\"attribute()\"><xsl:copy-of select=\"@a\"/></xsl:variable><out n=\"{count($v/..)}\" name=\"{name($v)}\" v=\"{$v}\"/></xsl:template>",
       "<out n=\"0\" name=\"a\" v=\"1\"/>"},
      // copy-of of the document node makes a document node
      {"<xsl:template match=\"/\"><xsl:variable name=\"v\" as=\"document-node()\"><xsl:copy-of select=\".\"/></xsl:variable><out n=\"{count($v/doc/e)}\" same=\"{$v is /}\"/></xsl:template>",
       "<out n=\"1\" same=\"false\"/>"},
      // xsl:copy of a document node and of an attribute
      {"<xsl:template match=\"doc\"><xsl:variable name=\"v\" as=\"item()*\"><xsl:for-each select=\"/\"><xsl:copy><a/></xsl:copy></xsl:for-each><xsl:for-each select=\"@b\"><xsl:copy/></xsl:for-each></xsl:variable><out k=\"{for $i in $v return ($i instance of document-node(), $i instance of attribute(b))}\"/></xsl:template>",
       "<out k=\"true false false true\"/>"},
      // xsl:namespace makes a parentless namespace node
      {"<xsl:template match=\"doc\"><xsl:variable name=\"v\" as=\"node()\"><xsl:namespace name=\"p\">urn:p</xsl:namespace></xsl:variable><out k=\"{name($v)}={string($v)}\" n=\"{count($v/..)}\"/></xsl:template>",
       "<out k=\"p=urn:p\" n=\"0\"/>"},
      // empty text instructions make zero-length text nodes
      {"<xsl:template match=\"doc\"><xsl:variable name=\"v\" as=\"text()*\"><xsl:text/><xsl:value-of select=\"()\"/><xsl:value-of select=\"''\"/></xsl:variable><out n=\"{count($v)}\" s=\"{string-length(string-join($v, ''))}\"/></xsl:template>",
       "<out n=\"3\" s=\"0\"/>"},
      // an empty value-of converts to a zero-length string
      {"<xsl:template match=\"doc\"><xsl:variable name=\"v\" as=\"xs:string\"><xsl:value-of select=\"()\"/></xsl:variable><out s=\"[{$v}]\"/></xsl:template>",
       "<out s=\"[]\"/>"},
      // value-of drops zero-length text nodes and joins adjacent text nodes
      {"<xsl:template match=\"doc\"><xsl:variable name=\"z\" as=\"text()\"><xsl:text/></xsl:variable><out><xsl:value-of select=\"'a', $z, 'b', text(), e/text()\" separator=\"|\"/></out></xsl:template>",
       "<out>a|b|uvt</out>"},
      // attribute() patterns match parentless attributes, child::attribute() none
      {"<xsl:template match=\"doc\"><xsl:variable name=\"v\" as=\"attribute()*\"><xsl:copy-of select=\"@*\"/></xsl:variable><out><xsl:apply-templates select=\"$v, @b\"/></out></xsl:template><xsl:template match=\"attribute(a)\"><A/></xsl:template><xsl:template match=\"attribute(*)\" priority=\"-1\"><any/></xsl:template><xsl:template match=\"child::attribute()\" priority=\"5\"><wrong/></xsl:template>",
       "<out><A/><any/><any/></out>"},
      // xsl:sequence copies comments, processing instructions and document children
      {"<xsl:template match=\"doc\"><xsl:variable name=\"d\"><x>1</x><y/></xsl:variable><out><xsl:sequence select=\"comment(), processing-instruction(), $d, 1, 2, text(), 3\"/></out></xsl:template>",
       "<out><!--c--><?p d?><x>1</x><y/>1 2uv3</out>"},
      // xsl:sequence adds attributes to the element being built
      {"<xsl:template match=\"doc\"><out><xsl:sequence select=\"@a, e/@x\"/></out></xsl:template>",
       "<out a=\"1\" x=\"1\"/>"},
      // deep-equal compares attributes, namespaces and documents by value
      {"<xsl:template match=\"doc\"><xsl:variable name=\"d1\"><r k=\"1\">t</r></xsl:variable><xsl:variable name=\"d2\"><r k=\"1\">t</r></xsl:variable><xsl:variable name=\"d3\"><r k=\"2\">t</r></xsl:variable><xsl:variable name=\"n1\" as=\"node()\"><xsl:namespace name=\"p\">urn:p</xsl:namespace></xsl:variable><xsl:variable name=\"n2\" as=\"node()\"><xsl:namespace name=\"p\">urn:p</xsl:namespace></xsl:variable><xsl:variable name=\"n3\" as=\"node()\"><xsl:namespace name=\"q\">urn:p</xsl:namespace></xsl:variable><out><xsl:value-of select=\"deep-equal(e/@x, f/@x), deep-equal(e/@x, @a), deep-equal(@a, @b), deep-equal($d1, $d2), deep-equal($d1, $d3), deep-equal($n1, $n2), deep-equal($n1, $n3)\"/></out></xsl:template>",
       "<out>true false false true false true false</out>"},
  };
  for (const Case &c : cases) {
    auto result = xslttest::run_templates(c.templates, kSource, "2.0",
                                          "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\"");
    ASSERT_TRUE(result.has_value()) << c.templates;
    EXPECT_EQ(without_declaration(*result), c.expected) << c.templates;
  }
}

TEST(ParentlessItems, SuiteCasesGiveTheExpectedResults) {
  const char *cases[] = {
      "match-106",           // parentless copies of each node kind matched by kind-test patterns
      "construct-node-018",  // empty xsl:value-of makes a text node that value-of later drops
      "copy-4302",           // xsl:copy of a document node in a typed variable makes document nodes
      "namespace-3005",      // parentless namespace nodes compared by deep-equal
      "deep-equal-001",      // attributes of different elements compared by name and value
      "select-2303",         // an empty value-of bound as xs:string is the zero-length string
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
