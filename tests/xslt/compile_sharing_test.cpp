// What one compile shares: equal expression texts are parsed once and share
// their tree; records compiled in the same scope of namespace declarations
// share one namespace set, which the stylesheet owns.
#include <gtest/gtest.h>

#include <string>

#include "xpath/eval/binding_sets.h"
#include "xpath/entry/compiled.h"
#include "xpath/cache/expression_cache.h"
#include "xpath/front/parse_state.h"
#include "xslt_fixture.h"

namespace {

using xslttest::body_of;
using xslttest::compile;

TEST(XsltCompileSharing, EqualExpressionTextsAreParsedOnce) {
  const std::string declarations =
      "<xsl:template match=\"shared-a\"><xsl:value-of select=\"shared-a\"/><xsl:if test=\"shared-a\"/>"
      "<xsl:value-of select=\"shared-b\"/></xsl:template>"
      "<xsl:template match=\"shared-b | shared-a\"><xsl:value-of select=\"shared-b\"/></xsl:template>";
  uint64_t parses = xpath_parse_counter();
  auto xslt = compile(declarations);
  ASSERT_NE(xslt, nullptr);
  EXPECT_EQ(xpath_parse_counter() - parses, 2u);
  const XsltTemplate *first = xslt->stylesheet->templates;
  const XsltTemplate *second = first->next;
  ASSERT_NE(second, nullptr);
  const XsltInstruction *value_of = body_of(xslt);
  const QuorvelXPathCompiled *a = first->patterns->expression;
  const QuorvelXPathCompiled *b = second->patterns->expression;
  // Every handle is a record of its own over the one tree of its text.
  for (const QuorvelXPathCompiled *other :
       {value_of->select, value_of->next->test, second->patterns->next->expression}) {
    EXPECT_NE(other, a);
    EXPECT_EQ(other->tree, a->tree);
    EXPECT_STREQ(quorvel_xpath_compiled_text(other), "shared-a");
  }
  EXPECT_EQ(value_of->next->next->select->tree, b->tree);
  EXPECT_EQ(second->body->select->tree, b->tree);
  EXPECT_EQ(xpath_ast_cache_references(a->tree), 4);
  EXPECT_EQ(xpath_ast_cache_references(b->tree), 3);
  // A text that does not compile fails every time it is met.
  EXPECT_EQ(compile("<xsl:template match=\"a\"><xsl:value-of select=\"1 +\"/></xsl:template>"
                    "<xsl:template match=\"b\"><xsl:value-of select=\"1 +\"/></xsl:template>"),
            nullptr);
  EXPECT_STREQ(quorvel_last_error(),
               "XPST0003: line 1: Unexpected EOF in primary expression in the select expression \"1 +\"");
}

TEST(XsltCompileSharing, RecordsOfOneScopeShareTheirNamespaceSet) {
  auto xslt = compile(
      "<xsl:template match=\"a\"><xsl:value-of select=\"p:x\"/>"
      "<out xmlns:q=\"urn:q\"><xsl:value-of select=\"q:y\"/><xsl:if test=\"1\"/></out>"
      "<inner xmlns:p=\"urn:p2\"><xsl:value-of select=\"p:z\"/></inner>"
      "<xsl:variable name=\"v\" select=\"1\"/></xsl:template>"
      "<xsl:template match=\"b\"><xsl:value-of select=\"p:w\"/></xsl:template>",
      "1.0", "xmlns:p=\"urn:p\"");
  ASSERT_NE(xslt, nullptr);
  const XsltCompiledStylesheet *sheet = xslt->stylesheet;
  const XsltTemplate *first = sheet->templates;
  const QuorvelXPathNamespaceSet *outer = first->namespaces;
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->count, 2u);  // xsl and p
  EXPECT_STREQ(quorvel_xpath_ns_lookup(outer, "p", 1), "urn:p");
  const XsltInstruction *value_of = first->body;
  const XsltInstruction *out = value_of->next;
  const XsltInstruction *inner = out->next;
  const XsltInstruction *variable = inner->next;
  EXPECT_EQ(value_of->namespaces, outer);
  EXPECT_EQ(variable->namespaces, outer);
  EXPECT_EQ(first->next->namespaces, outer);
  EXPECT_EQ(first->next->body->namespaces, outer);
  // A literal element that declares a prefix opens a scope of its own.
  ASSERT_NE(out->namespaces, nullptr);
  EXPECT_NE(out->namespaces, outer);
  EXPECT_STREQ(quorvel_xpath_ns_lookup(out->namespaces, "q", 1), "urn:q");
  EXPECT_STREQ(quorvel_xpath_ns_lookup(out->namespaces, "p", 1), "urn:p");
  EXPECT_EQ(out->body->namespaces, out->namespaces);
  EXPECT_EQ(out->body->next->namespaces, out->namespaces);
  // The nearest declaration of a prefix wins.
  EXPECT_STREQ(quorvel_xpath_ns_lookup(inner->namespaces, "p", 1), "urn:p2");
  EXPECT_EQ(inner->body->namespaces, inner->namespaces);
  EXPECT_EQ(sheet->namespace_set_count, 3u);
}

TEST(XsltCompileSharing, NoPrefixInScopeGivesNoSet) {
  auto xslt = xslttest::parse(
      "<transform xmlns=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\">"
      "<template match=\"a\"><variable name=\"v\"/><out xmlns=\"urn:d\"/></template></transform>");
  ASSERT_NE(xslt, nullptr);
  const XsltTemplate *t = xslt->stylesheet->templates;
  EXPECT_EQ(t->namespaces, nullptr);
  EXPECT_EQ(t->body->namespaces, nullptr);
  EXPECT_EQ(xslt->stylesheet->namespace_set_count, 0u);
}

}  // namespace
