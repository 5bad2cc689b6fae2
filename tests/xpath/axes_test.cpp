// Axes, node tests, predicates and location paths, run on the tree-walking
// evaluator directly (where `/` is the document node), over one document
// with mixed content, comments, processing instructions and namespaces.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"

namespace {

using evaltest::items;

constexpr char kDoc[] =
    "<?top data?><!--c0--><r xmlns:p=\"urn:p\"><a id=\"1\">t1<b/>t2<!--c1--><?x y?></a>"
    "<p:c><d id=\"2\" n=\"v\"><e/></d>tail</p:c><f p:k=\"w\" k=\"z\"/></r><!--c2-->";

struct AxisCase {
  const char *context;  // selects the context node, from the document node
  const char *expr;
  const char *expected;
};

const AxisCase kCases[] = {
    // The document node and the top level.
    {"/", "/", "/"},
    {"/", "/*", "r"},
    {"/", "/*[2]", ""},
    {"/", "/*[@missing]", ""},
    {"/", "node()", "pi:top comment:c0 r comment:c2"},
    {"/", "self::node()", "/"},
    {"/", "//comment()", "comment:c0 comment:c1 comment:c2"},
    {"/", "//processing-instruction()", "pi:top pi:x"},
    {"/", "//text()", "text:t1 text:t2 text:tail"},
    {"/", "/descendant-or-self::node()[self::comment()]", "comment:c0 comment:c1 comment:c2"},
    // child and node-type tests.
    {"/r/a", "node()", "text:t1 b text:t2 comment:c1 pi:x"},
    {"/r/a", "text()", "text:t1 text:t2"},
    {"/r/a", "comment()", "comment:c1"},
    {"/r/a", "processing-instruction()", "pi:x"},
    {"/r/a", "processing-instruction('x')", "pi:x"},
    {"/r/a", "processing-instruction('y')", ""},
    {"/r", "*", "a p:c f"},
    // descendant, descendant-or-self.
    {"/r", "descendant::*", "a b p:c d e f"},
    {"/r", "descendant-or-self::*", "r a b p:c d e f"},
    {"/r", ".//*[@id]", "a d"},
    // parent, ancestor, ancestor-or-self, self. Reverse axes come out in
    // document order; their predicates count from the nearest node.
    {"//d", "parent::*", "p:c"},
    {"//d", "..", "p:c"},
    {"//e", ".", "e"},
    // The document node is the parent of the root element (this once gave
    // nothing).
    {"/r", "parent::node()", "/"},
    {"//e", "ancestor::*", "r p:c d"},
    {"//e", "ancestor::*[1]", "d"},
    {"//e", "ancestor-or-self::*", "r p:c d e"},
    {"//e", "ancestor-or-self::*[1]", "e"},
    {"//e", "ancestor-or-self::*[last()]", "r"},
    {"//e", "ancestor::*[2]", "p:c"},
    {"/r", "self::r", "r"},
    {"/r", "self::x", ""},
    // Several context nodes: reverse axes come out in document order too.
    {"/", "/r/*/ancestor-or-self::*", "r a p:c f"},
    {"/", "/r/*/ancestor::*[1]", "r"},
    {"/", "//e/ancestor::* | //b/ancestor::*", "r a p:c d"},
    // Siblings: positions count from the nearest preceding sibling; a root
    // element's siblings are the top-level nodes.
    {"//b", "following-sibling::node()", "text:t2 comment:c1 pi:x"},
    {"//b", "preceding-sibling::node()", "text:t1"},
    {"/r/f", "preceding-sibling::*", "a p:c"},
    {"/r/f", "preceding-sibling::*[1]", "p:c"},
    {"/r/f", "preceding-sibling::*[last()]", "a"},
    {"/r", "following-sibling::node()", "comment:c2"},
    {"/r", "preceding-sibling::node()", "pi:top comment:c0"},
    // following and preceding reach nodes of every kind at every level, the
    // top-level ones included (they once visited element levels only);
    // preceding counts its positions backwards from the nearest node.
    {"//b", "following::node()", "text:t2 comment:c1 pi:x p:c d e text:tail f comment:c2"},
    {"//e", "preceding::*", "a b"},
    {"//e", "preceding::*[1]", "b"},
    {"/r/f", "preceding::*[1]", "e"},
    {"/r/f", "preceding::*[last()]", "a"},
    {"/r/f", "preceding::node()", "pi:top comment:c0 a text:t1 b text:t2 comment:c1 pi:x p:c d e text:tail"},
    {"//d", "following::*", "f"},
    {"//b", "text()/following::*", ""},
    {"/r/a", "comment()/descendant::node()", ""},
    {"/r/a", "text()/..", "a"},
    // Attributes and namespaces.
    {"//d", "@*", "@id=2 @n=v"},
    {"//d", "attribute::n", "@n=v"},
    {"//d", "@node()", "@id=2 @n=v"},  // node() passes attributes (once it passed none)
    {"//d", "@id/..", "d"},
    {"//d", "@id/ancestor::*", "r p:c d"},
    {"//d", "@id/ancestor-or-self::*", "r p:c d"},
    {"//d", "@*/self::node()", "@id=2 @n=v"},
    {"//d", "@*[2]", "@n=v"},
    // A prefixed wildcard selects only the attributes in that namespace
    // (it once selected every attribute).
    {"//f", "@p:*", "@p:k=w"},
    {"//f", "@*", "@p:k=w @k=z"},
    {"//f", "@p:k", "@p:k=w"},
    {"/", "//@p:*", "@p:k=w"},
    {"//d", "@p:*", ""},
    {"//d", "namespace::*", "ns:xml=http://www.w3.org/XML/1998/namespace ns:p=urn:p"},
    {"//d", "namespace::p", "ns:p=urn:p"},
    {"/", "//@id", "@id=1 @id=2"},
    // Names in a document with namespace declarations.
    {"/r", "c", ""},
    {"/r", "p:c", "p:c"},
    {"/r", "p:*", "p:c"},
    // Predicates: numbers, last(), position(), chained.
    {"/r", "*[1]", "a"},
    {"/r", "*[last()]", "f"},
    {"/r", "*[1.5]", ""},
    {"/r", "*[3 div 2]", ""},
    {"/r", "*[position() = 2]", "p:c"},
    {"/r", "*[position() > 1][1]", "p:c"},
    {"/r", "*[2][1]", "p:c"},
    {"/", "(//*)[1]", "r"},
    {"/", "//d[@id = '2']/e", "e"},
};

void PrintTo(const AxisCase &c, std::ostream *out) { *out << c.context << " -> " << c.expr; }

class AxesTable : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxesTable, SelectsInAxisOrder) {
  const AxisCase &c = GetParam();
  evaltest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  QuorvelNode *context = nullptr;
  evaltest::Evaluator select(doc.get());
  xptest::ResultPtr chosen;
  if (std::string(c.context) != "/") {
    chosen = select.run(c.context);
    ASSERT_NE(chosen, nullptr);
    ASSERT_GE(chosen->value.nodes->count, 1u) << c.context;
    context = chosen->value.nodes->items[0];
  }
  evaltest::Evaluator eval(doc.get(), context);
  xptest::ResultPtr r = eval.run(c.expr);
  EXPECT_EQ(items(r.get()), c.expected) << "context " << c.context << ", expression " << c.expr << ": "
                                        << eval.ctx.message;
}

INSTANTIATE_TEST_SUITE_P(Evaluator, AxesTable, ::testing::ValuesIn(kCases));

TEST(Axes, DocumentWithoutPoolGivesEmptyRootPath) {
  // A document record whose pool is gone cannot make its document node.
  evaltest::DocPtr doc = xptest::parse("<r/>");
  QuorvelElement *root = quorvel_document_root(doc.get());
  evaltest::Evaluator eval(doc.get(), quorvel_element_as_node(root));
  QuorvelPool *pool = doc->pool;
  QuorvelDocumentNodeRecord *node = doc->document_node;
  doc->pool = nullptr;
  doc->document_node = nullptr;
  xptest::ResultPtr r = eval.run("/");
  doc->pool = pool;
  doc->document_node = node;
  EXPECT_EQ(items(r.get()), "");
}

TEST(Axes, AttributeCountBeyond255) {
  std::string xml = "<r";
  for (int i = 0; i < 300; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  xml += "/>";
  evaltest::DocPtr doc = xptest::parse(xml);
  ASSERT_NE(doc, nullptr);
  evaltest::Evaluator eval(doc.get(), quorvel_element_as_node(quorvel_document_root(doc.get())));
  xptest::ResultPtr all = eval.run("@*");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->value.nodes->count, 300u);
  xptest::ResultPtr last = eval.run("@a299");
  EXPECT_EQ(items(last.get()), "@a299=299");
}

TEST(Axes, UnprefixedNamesInNamespacedDocuments) {
  evaltest::DocPtr doc = xptest::parse("<r xmlns:q=\"urn:q\"><x/><q:x/><y xmlns=\"urn:d\"><x/></y></r>");
  ASSERT_NE(doc, nullptr);
  evaltest::Evaluator eval(doc.get());
  // Only elements in no namespace match an unprefixed name.
  EXPECT_EQ(items(eval.run("//x/..").get()), "r");
  EXPECT_EQ(items(eval.run("/r/y").get()), "");
  // Unless the context names a default element namespace.
  eval.ctx.default_element_namespace = "urn:d";
  EXPECT_EQ(items(eval.run("//x/..").get()), "y");
  eval.ctx.default_element_namespace = nullptr;
  // The prefix "xmlns" stands for the default namespace in scope at the
  // context node, unless the namespace set binds it.
  xptest::ResultPtr y = eval.run("/r/*[3]");
  ASSERT_EQ(items(y.get()), "y");
  evaltest::Evaluator inner(doc.get(), y->value.nodes->items[0]);
  EXPECT_EQ(items(inner.run("x").get()), "");
  EXPECT_EQ(items(inner.run("xmlns:x").get()), "x");
  EXPECT_EQ(items(inner.run("xmlns:*").get()), "x");
  // A prefix the namespace set leaves unbound matches the prefix as written.
  EXPECT_EQ(items(eval.run("/r/q:x").get()), "q:x");
}

TEST(Axes, PredicateErrorsFailTheEvaluationAndRestoreTheFocus) {
  evaltest::DocPtr doc = xptest::parse("<r><a/><a/></r>");
  evaltest::Evaluator eval(doc.get());
  QuorvelNode *before = eval.ctx.context_node;
  xptest::ResultPtr r = eval.run("//a[$missing]");
  EXPECT_EQ(r, nullptr);
  EXPECT_STREQ(eval.ctx.message, "Variable 'missing' not found (no variable set provided)");
  EXPECT_EQ(eval.ctx.context_node, before);
  EXPECT_EQ(eval.ctx.position, 1u);
  EXPECT_EQ(eval.ctx.size, 1u);
}

}  // namespace
