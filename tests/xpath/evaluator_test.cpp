// The tree-walking evaluator itself: literals, variable references, filters
// over single values, steps on their own, unsupported kinds and the bound
// on nesting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eval_fixture.h"
#include "xpath/eval/binding_sets.h"

namespace {

using evaltest::items;
using evaltest::text;

TEST(Evaluator, Literals) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  xptest::ResultPtr n = eval.run("1.5");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, QUORVEL_XPATH_NUMBER);
  EXPECT_EQ(n->value.number, 1.5);
  EXPECT_STREQ(n->type_name, "xs:decimal");
  xptest::ResultPtr i = eval.run("42");
  // An integer literal carries no type name, unlike the decimal above and the double below.
  EXPECT_EQ(i->type_name, nullptr);
  // The temporary result lives until the end of the full expression, so its type name is still
  // readable during the comparison.
  EXPECT_STREQ(eval.run("1e3")->type_name, "xs:double");
  xptest::ResultPtr s = eval.run("'it''s'");
  EXPECT_EQ(s->kind, QUORVEL_XPATH_STRING);
  EXPECT_STREQ(s->value.string, "it's");
  EXPECT_STREQ(eval.run("''")->value.string, "");
}

TEST(Evaluator, FiltersOverSingleValues) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  EXPECT_EQ(text(eval.run("'abc'[1]").get()), "abc");
  // A value that passes a filter is again a single value, so a second filter can follow.
  EXPECT_EQ(text(eval.run("'abc'[1][1]").get()), "abc");
  EXPECT_EQ(text(eval.run("(1.5)[1 = 1]").get()), "1.5");
  // One predicate rejects by position and the other by a false boolean. Both must give an empty
  // node set marked as a sequence, not a null result, which would mean failure.
  for (const char *rejected : {"'abc'[2]", "'abc'[1 = 2]"}) {
    xptest::ResultPtr r = eval.run(rejected);
    ASSERT_NE(r, nullptr) << rejected;
    EXPECT_EQ(r->kind, QUORVEL_XPATH_NODESET);
    EXPECT_EQ(r->value.nodes->count, 0u);
    EXPECT_TRUE(r->value.nodes->sequence) << rejected;
  }
  // A failing predicate fails the evaluation with its message.
  xptest::ResultPtr failed = eval.run("'abc'[nosuch()]");
  EXPECT_EQ(failed, nullptr);
  EXPECT_STREQ(eval.ctx.message, "XPST0017: Unknown function nosuch#0");
}

// A variable set built by hand: one entry of each kind.
struct Variables {
  // The set takes over the attribute node, while the plain node still belongs to its document.
  Variables(QuorvelNode *node, QuorvelNode *attribute) {
    flag = {const_cast<char *>("flag"), XPATH_VAR_BOOLEAN, {}};
    flag.value.boolean = 1;
    num = {const_cast<char *>("num"), XPATH_VAR_NUMBER, {}};
    num.value.number = 2.5;
    str = {const_cast<char *>("str"), XPATH_VAR_STRING, {}};
    // A null string is a legal value here; the test expects it to read as the empty string.
    str.value.string = nullptr;
    nodes = {const_cast<char *>("nodes"), XPATH_VAR_NODESET, {}};
    nodes.value.nodes = xpath_nodeset_new();
    xpath_nodeset_add(nodes.value.nodes, node);
    attrs = {const_cast<char *>("attrs"), XPATH_VAR_NODESET, {}};
    attrs.value.nodes = xpath_nodeset_new();
    attrs.value.nodes->owns_attributes = 1;
    xpath_nodeset_add(attrs.value.nodes, attribute);
    // Kind 9 matches none of the kinds used above and drives the unsupported-type message.
    odd = {const_cast<char *>("odd"), 9, {}};
    set.entries = entries;
    set.count = 6;
    set.capacity = 6;
  }
  ~Variables() {
    xpath_nodeset_free(nodes.value.nodes);
    xpath_nodeset_free(attrs.value.nodes);
  }
  XPathVariableEntry flag, num, str, nodes, attrs, odd;
  // These pointers refer to members of this same object, so it must stay where it was built: a
  // copy would point into the original and free its node sets a second time.
  XPathVariableEntry *entries[6] = {&flag, &num, &str, &nodes, &attrs, &odd};
  QuorvelXPathVariableSet set{};
};

TEST(Evaluator, VariableReferences) {
  evaltest::DocPtr doc = xptest::parse("<r id='7'/>");
  QuorvelElement *root = quorvel_document_root(doc.get());
  // Declaration order matters: vars points at nodes of doc and eval points at vars, and
  // destruction runs in reverse. Passing root with the attribute is what lets $attrs/.. reach r
  // below.
  Variables vars(quorvel_element_as_node(root), xpath_attribute_node_new("id", "7", nullptr, root));
  evaltest::Evaluator eval(doc.get());
  // Without a variable set the message differs from the XPST0008 given later for a name missing
  // from a set.
  EXPECT_EQ(eval.run("$flag"), nullptr);
  EXPECT_STREQ(eval.ctx.message, "Variable 'flag' not found (no variable set provided)");
  eval.ctx.variables = &vars.set;
  EXPECT_EQ(text(eval.run("$flag").get()), "true");
  EXPECT_EQ(text(eval.run("$num * 2").get()), "5");
  EXPECT_EQ(text(eval.run("$str").get()), "");
  EXPECT_EQ(items(eval.run("$nodes").get()), "r");
  EXPECT_EQ(eval.run("$nope"), nullptr);
  EXPECT_STREQ(eval.ctx.message, "XPST0008: Undefined variable: nope");
  EXPECT_EQ(eval.run("$odd"), nullptr);
  EXPECT_STREQ(eval.ctx.message, "Unsupported variable type for: odd");
  // A set that owns attribute items comes back as an independent copy.
  xptest::ResultPtr copy = eval.run("$attrs");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->value.nodes->items[0], vars.attrs.value.nodes->items[0]);
  // Dropping the copy must leave the variable's own attribute alive, which the next evaluation of
  // $attrs shows.
  copy.reset();
  EXPECT_EQ(items(eval.run("$attrs").get()), "@id=7");
  EXPECT_EQ(items(eval.run("$attrs/..").get()), "r");
  EXPECT_EQ(items(eval.run("$nodes/@id").get()), "@id=7");
}

TEST(Evaluator, UnsupportedKindsAndForms) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  XPathAstNode *wildcard = ast_node_new(XPATH_AST_WILDCARD);
  EXPECT_EQ(evaluate_expr(&eval.ctx, wildcard), nullptr);
  // The message prints the numeric kind, so renumbering the node kinds changes this text.
  EXPECT_STREQ(eval.ctx.message, "Unsupported AST node type: 16");
  ast_node_free(wildcard);
  EXPECT_EQ(evaluate_expr(nullptr, nullptr), nullptr);
  EXPECT_EQ(evaluate_expr(&eval.ctx, nullptr), nullptr);
  // The items helper gives "" for an empty set and "<null>" for a failure, so this also checks
  // that () succeeds.
  EXPECT_EQ(items(eval.run("()").get()), "");
}

TEST(Evaluator, NestingIsBoundedWithAMessage) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  // A chain of unary minus far deeper than the bound, built directly.
  XPathAstNode *top = ast_node_new(XPATH_AST_NUMBER);
  top->number = 1;
  // Each round makes the old top the child of a new minus, so the last node owns the whole chain.
  // Going around the parser means the limit that gets tested is the evaluator's own.
  for (int i = 0; i < 100000; ++i) {
    XPathAstNode *minus = ast_operator_new(XPATH_OP_NEGATE);
    ast_node_add_child(minus, top);
    top = minus;
  }
  EXPECT_EQ(evaluate_expr(&eval.ctx, top), nullptr);
  EXPECT_NE(std::string(eval.ctx.message).find("XPath expression nested too deeply for the thread's stack"),
            std::string::npos)
      << eval.ctx.message;
  // The depth count must unwind fully on failure too, because the same context evaluates the
  // second chain below.
  EXPECT_EQ(eval.ctx.depth, 0u);
  ast_node_free(top);
  // Within the bound the chain evaluates.
  top = ast_node_new(XPATH_AST_NUMBER);
  top->number = 1;
  // 301 is odd, so the signs leave -1; one negation lost or added would give 1.
  for (int i = 0; i < 301; ++i) {
    XPathAstNode *minus = ast_operator_new(XPATH_OP_NEGATE);
    ast_node_add_child(minus, top);
    top = minus;
  }
  xptest::ResultPtr r(evaluate_expr(&eval.ctx, top));
  EXPECT_EQ(text(r.get()), "-1");
  ast_node_free(top);
}

}  // namespace
