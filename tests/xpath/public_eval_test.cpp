// The public XPath evaluation interface: one-shot and compiled evaluation,
// evaluation at several nodes, the XPath 1.0 mode, error texts and status
// codes, the expression cache, and allocation failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/records/document.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xpath/cache/expression_cache.h"
#include "xpath/eval/function_registry.h"

namespace {

// These deleters hand each object back through the library's own public free function, so
// ownership in the tests follows the same rules a caller must keep. A unique_ptr skips its deleter
// on null, so a failed evaluation can be stored like any other result. Every test declares its
// document first; locals are destroyed in reverse order, so results and compiled expressions go
// before the document they were evaluated on.
struct PublicDocFree {
  void operator()(QuorvelDocument *d) const { quorvel_document_free(d); }
};
using DocPtr = std::unique_ptr<QuorvelDocument, PublicDocFree>;
struct ResultFree {
  void operator()(QuorvelXPathResult *r) const { quorvel_xpath_result_free(r); }
};
using ResultPtr = std::unique_ptr<QuorvelXPathResult, ResultFree>;
struct CompiledFree {
  void operator()(QuorvelXPathCompiled *c) const { quorvel_xpath_compiled_free(c); }
};
using CompiledPtr = std::unique_ptr<QuorvelXPathCompiled, CompiledFree>;

// The ids and texts of the two elements differ, so an answer shows which element was chosen: "y"
// or id 2 can come only from the second.
constexpr char kDoc[] = "<r><a id=\"1\">x</a><a id=\"2\">y</a></r>";

// The status is dropped here, so a caller sees a parse failure only through the returned pointer.
DocPtr parse(const char *xml) {
  int status = 0;
  return DocPtr(quorvel_parse_string(xml, std::strlen(xml), &status));
}

// The library allocates the text, so it is copied before being freed. The "<null>" marker keeps a
// missing string distinct from an empty one in a failed comparison.
std::string string_of(const QuorvelXPathResult *r) {
  char *s = quorvel_xpath_result_string(r);
  std::string out = s ? s : "<null>";
  quorvel_free_string(s);
  return out;
}

TEST(XPathEval, SelectsNodesAndAttributeItems) {
  DocPtr doc = parse(kDoc);
  ResultPtr second(quorvel_xpath_eval(doc.get(), nullptr, "/r/a[2]"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(quorvel_xpath_result_type(second.get()), QUORVEL_XPATH_NODESET);
  EXPECT_EQ(quorvel_xpath_result_count(second.get()), 1u);
  EXPECT_EQ(string_of(second.get()), "y");

  ResultPtr ids(quorvel_xpath_eval(doc.get(), nullptr, "//a/@id"));
  // Stops the test on a wrong count, because the loop below reads items 0 and 1 without checking
  // again.
  ASSERT_EQ(quorvel_xpath_result_count(ids.get()), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(quorvel_xpath_result_node_kind(ids.get(), i), QUORVEL_XPATH_ITEM_ATTRIBUTE);
    EXPECT_STREQ(quorvel_xpath_result_node_name(ids.get(), i), "id");
    EXPECT_STREQ(quorvel_xpath_result_node_value(ids.get(), i), i == 0 ? "1" : "2");
  }

  // Both operands select the same two elements, so a union that kept repeats would count 4.
  ResultPtr both(quorvel_xpath_eval(doc.get(), nullptr, "(//a|//a)"));
  EXPECT_EQ(quorvel_xpath_result_count(both.get()), 2u);

  // The node taken from an earlier result serves as the context node here, which a relative
  // expression needs. On the reverse ancestor axis, position 1 is the nearest ancestor, so the
  // answer is r.
  QuorvelNode *a = quorvel_xpath_result_get_node(second.get(), 0);
  ResultPtr parent(quorvel_xpath_eval(doc.get(), a, "ancestor::*[1]"));
  ASSERT_EQ(quorvel_xpath_result_count(parent.get()), 1u);
  EXPECT_STREQ(quorvel_xpath_result_node_name(parent.get(), 0), "r");
}

// A path whose head is itself a path (a parenthesized path, or the `//*`
// shortcut followed by more steps) continues from that head's nodes.
TEST(XPathEval, StepsAfterAPathHead) {
  DocPtr doc = parse(kDoc);
  const struct {
    const char *expression;
    const char *expected;
  } cases[] = {
      {"count((//a)/@id)", "2"},           {"count(//*/@id)", "2"},
      {"string(((/descendant::*)/@id)[1])", "1"}, {"string((//*/@id)[1])", "1"},
      {"count(//*/text())", "2"},          {"count(//*/.)", "3"},
      {"count((//a)[2]/@id)", "1"},
      {"count(//a/@id)", "2"},
  };
  for (const auto &c : cases) {
    ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, c.expression));
    ASSERT_NE(r, nullptr) << c.expression;
    EXPECT_EQ(string_of(r.get()), c.expected) << c.expression;
  }
}

TEST(XPathEval, NamespaceAxisGivesTheXmlBindingFirst) {
  // Only p is declared, yet two nodes are expected: the xml prefix is bound implicitly on every
  // element. XPath leaves the order of namespace nodes to the implementation, so the order checked
  // below is this library's own rule.
  DocPtr doc = parse("<a xmlns:p=\"u\"/>");
  QuorvelNode *a = quorvel_element_as_node(quorvel_document_root(doc.get()));
  ResultPtr r(quorvel_xpath_eval(doc.get(), a, "namespace::*"));
  ASSERT_EQ(quorvel_xpath_result_count(r.get()), 2u);
  EXPECT_STREQ(quorvel_xpath_result_node_name(r.get(), 0), "xml");
  EXPECT_STREQ(quorvel_xpath_result_node_name(r.get(), 1), "p");
  EXPECT_STREQ(quorvel_xpath_result_node_value(r.get(), 1), "u");
}

TEST(XPathEval, ErrorsLandInTheDocument) {
  DocPtr doc = parse(kDoc);
  struct Case {
    const char *expr;
    const char *message;
  } cases[] = {
      {"1 +", "Unexpected EOF in primary expression"},
      {"foo()", "XPST0017: Unknown function foo#0"},
      {"$v", "Variable 'v' not found (no variable set provided)"},
      {"position(1)", "XPST0017: Unknown function position#1 (position takes 0 arguments)"},
      {"count(1 | 2)", "XPTY0004: Operands of union must be node sets"},
      {"1 | 2", "XPTY0004: Operands of union must be node sets"},
  };
  // The message is read straight after each failure, before the next row replaces it. The final
  // check of this test expects the text left by the last row, so a row added at the end with
  // another message must change that check too.
  for (const Case &c : cases) {
    EXPECT_EQ(quorvel_xpath_eval(doc.get(), nullptr, c.expr), nullptr) << c.expr;
    EXPECT_STREQ(quorvel_document_last_error(doc.get()), c.message) << c.expr;
  }
  // A success leaves the previous message in place.
  ResultPtr ok(quorvel_xpath_eval(doc.get(), nullptr, "1"));
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(quorvel_document_last_error(doc.get()), "XPTY0004: Operands of union must be node sets");
}

TEST(XPathEval, NullArguments) {
  DocPtr doc = parse(kDoc);
  EXPECT_EQ(quorvel_xpath_eval(nullptr, nullptr, "1"), nullptr);
  EXPECT_EQ(quorvel_xpath_eval(doc.get(), nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_xpath_compiled_eval(nullptr, doc.get(), nullptr), nullptr);
  CompiledPtr c(quorvel_xpath_compile("1"));
  EXPECT_EQ(quorvel_xpath_compiled_eval(c.get(), nullptr, nullptr), nullptr);
  // The array is valid but holds a null node. The next two calls separate a count of 0 from a null
  // array: both give null, not an empty node set.
  QuorvelNode *nodes[1] = {nullptr};
  EXPECT_EQ(quorvel_xpath_compiled_eval_nodeset(doc.get(), nodes, 0, c.get()), nullptr);
  EXPECT_EQ(quorvel_xpath_compiled_eval_nodeset(doc.get(), nullptr, 1, c.get()), nullptr);
  EXPECT_EQ(quorvel_xpath_eval_nodeset(doc.get(), nodes, 1, nullptr), nullptr);
}

TEST(XPathEval, VersionedEvaluation) {
  DocPtr doc = parse(kDoc);
  // 99 is none of the expected codes, so the first check fails if the call leaves the status
  // unwritten.
  int status = 99;
  EXPECT_EQ(quorvel_xpath_eval_versioned(doc.get(), nullptr, "a ! b", 1, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  EXPECT_STREQ(quorvel_last_error(), "XPath 3.x syntax rejected in QUORVEL_XPATH_10 mode");
  // The name starts with "let" but is an ordinary name test. It matches no child, and an empty
  // node set is still a successful, non-null result.
  ResultPtr accepted(quorvel_xpath_eval_versioned(doc.get(), nullptr, "lettuce", 1, &status));
  EXPECT_NE(accepted, nullptr);
  EXPECT_EQ(status, QUORVEL_OK);
  // Here the version number is at fault, not the expression: 2 is refused even for "1".
  EXPECT_EQ(quorvel_xpath_eval_versioned(doc.get(), nullptr, "1", 2, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_xpath_eval_versioned(doc.get(), nullptr, nullptr, 1, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_xpath_eval_versioned(nullptr, nullptr, "1", 3, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  ResultPtr three(quorvel_xpath_eval_versioned(doc.get(), nullptr, "1 to 2", 3, &status));
  EXPECT_NE(three, nullptr);
  EXPECT_EQ(status, QUORVEL_OK);
  // A failed evaluation reports -3 with its own message.
  quorvel_xpath_result_free(quorvel_xpath_eval(doc.get(), nullptr, "nosuch()"));
  // The failed call just before left a different message in the document, so the text checked
  // below must come from this evaluation.
  EXPECT_EQ(quorvel_xpath_eval_versioned(doc.get(), nullptr, "1 | 2", 1, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_XPATH);
  EXPECT_STREQ(quorvel_document_last_error(doc.get()), "XPTY0004: Operands of union must be node sets");
  // The status pointer is optional; a failure without one still returns null.
  EXPECT_EQ(quorvel_xpath_eval_versioned(doc.get(), nullptr, "1 +", 1, nullptr), nullptr);
}

TEST(XPathEval, XPath10ModeScan) {
  DocPtr doc = parse(kDoc);
  struct Case {
    const char *expr;
    bool rejected;
  } cases[] = {
      {"a != b", false},
      {"a ! b", true},
      {"$m?x", true},
      {"f() => g()", true},
      {"let $x := 1 return $x", true},
      {"(let $x := 1 return $x)", true},
      {"map { }", true},
      {"map{}", true},
      {"array {1}", true},
      {"function($a) { $a }", true},
      {"function ($a) { $a }", true},
      {"'a ! b'", false},
      {"\"?\"", false},
      {"mapping", false},
      {"lettuce", false},
      {"letter", false},
      {"//function", false},
      {"`open", true},
      {"for $x in 1 return $x", false},
      {"if (1) then 2 else 3", false},
      {"1 to 3", false},
  };
  for (const Case &c : cases) {
    // Set anew for each row, so a rejected row cannot pass on the code left by the row before.
    // Accepted rows need only avoid QUORVEL_ERROR_INVALID; whether they evaluate is not checked.
    int status = 99;
    ResultPtr r(quorvel_xpath_eval_versioned(doc.get(), nullptr, c.expr, 1, &status));
    if (c.rejected)
      EXPECT_EQ(status, QUORVEL_ERROR_INVALID) << c.expr;
    else
      EXPECT_NE(status, QUORVEL_ERROR_INVALID) << c.expr;
  }
}

TEST(XPathEval, CompiledEvaluationAtSeveralNodes) {
  DocPtr doc = parse(kDoc);
  ResultPtr as(quorvel_xpath_eval(doc.get(), nullptr, "//a"));
  // The nodes are in reverse document order with a null between them, so the checks below also
  // cover sorting and the skipping of null entries.
  QuorvelNode *nodes[3] = {quorvel_xpath_result_get_node(as.get(), 1), nullptr,
                           quorvel_xpath_result_get_node(as.get(), 0)};
  CompiledPtr parent(quorvel_xpath_compile(".."));
  // Both a elements have the same parent, so r must appear once, not once for each context node.
  ResultPtr once(quorvel_xpath_compiled_eval_nodeset(doc.get(), nodes, 3, parent.get()));
  ASSERT_EQ(quorvel_xpath_result_count(once.get()), 1u);
  EXPECT_STREQ(quorvel_xpath_result_node_name(once.get(), 0), "r");
  // Items of every context node, in document order, attribute items owned.
  ResultPtr ids(quorvel_xpath_eval_nodeset(doc.get(), nodes, 3, "@id"));
  ASSERT_EQ(quorvel_xpath_result_count(ids.get()), 2u);
  EXPECT_STREQ(quorvel_xpath_result_node_value(ids.get(), 0), "1");
  EXPECT_STREQ(quorvel_xpath_result_node_value(ids.get(), 1), "2");
  // Results that are no node sets contribute nothing.
  ResultPtr numbers(quorvel_xpath_eval_nodeset(doc.get(), nodes, 3, "1"));
  EXPECT_EQ(quorvel_xpath_result_count(numbers.get()), 0u);
  // A syntax error goes to the thread's text.
  EXPECT_EQ(quorvel_xpath_eval_nodeset(doc.get(), nodes, 3, "1 +"), nullptr);
  CompiledPtr second(quorvel_xpath_compile("string(.)"));
  // The same compiled expression is evaluated again, now at a single node, so evaluating it must
  // not use it up.
  ResultPtr value(quorvel_xpath_compiled_eval(parent.get(), doc.get(), nodes[0]));
  EXPECT_STREQ(quorvel_xpath_result_node_name(value.get(), 0), "r");
}

TEST(XPathEval, FunctionsAndDateArithmetic) {
  DocPtr doc = parse(kDoc);
  // Durations and dates are written as plain strings. One year times 1.5 is 18 months, shown as
  // P1Y6M, and half a year is P6M with no zero year part. Adding a month to 31 January 2024 lands
  // on the last day of February, the 29th in a leap year.
  struct Case {
    const char *expr;
    const char *value;
  } cases[] = {
      {"count(//a)", "2"},
      {"count(//a/@id | //a/@id)", "2"},  // one attribute is one node, however often selected (once 4)
      {"count(//a/@id/self::node())", "2"},
      {"sum(//a/@id)", "3"},
      {"fn:count(//a)", "2"},
      {"string(//a[last()])", "y"},
      {"'P1Y' + 'P2M'", "P1Y2M"},
      {"'P1Y' * 1.5", "P1Y6M"},
      {"'P1Y' div 2", "P6M"},
      {"'2024-01-31' + 'P1M'", "2024-02-29"},
      {"'2024-03-01' - 'P1D'", "2024-02-29"},
      {"'10:00:00' + 'PT90M'", "11:30:00"},
      {"count(1 to 5)", "5"},
  };
  for (const Case &c : cases) {
    ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, c.expr));
    EXPECT_EQ(string_of(r.get()), c.value) << c.expr << ": " << quorvel_document_last_error(doc.get());
  }
}

TEST(XPathEval, RepeatedTextsAreParsedOnce) {
  DocPtr doc = parse(kDoc);
  const char *text = "count(//a)";
  ResultPtr first(quorvel_xpath_eval(doc.get(), nullptr, text));
  XPathCacheLookup hit{};
  ASSERT_EQ(xpath_ast_cache_get(text, std::strlen(text), &hit), 1);
  XPathAstNode *tree = hit.tree;
  // The evaluation has already given up its hold on the tree, so the single reference counted is
  // the one this lookup took.
  EXPECT_EQ(xpath_ast_cache_references(tree), 1);
  ResultPtr second(quorvel_xpath_eval(doc.get(), nullptr, text));
  EXPECT_EQ(string_of(second.get()), "2");
  ASSERT_EQ(xpath_ast_cache_get(text, std::strlen(text), &hit), 1);
  // The same pointer shows that the second evaluation did not replace the cached tree. This lookup
  // adds a second reference, so two releases follow, one for each lookup.
  EXPECT_EQ(hit.tree, tree);
  EXPECT_EQ(xpath_ast_cache_references(tree), 2);
  xpath_ast_cache_release(tree);
  xpath_ast_cache_release(tree);
}

TEST(XPathEval, DocumentWithoutContextOrPool) {
  DocPtr doc = parse(kDoc);
  QuorvelPool *pool = doc->pool;
  // Takes the pool away to reach the refusal path. The check below is an EXPECT, so the test goes
  // on to put the pool back before the document is freed.
  doc->pool = nullptr;
  EXPECT_EQ(quorvel_xpath_eval(doc.get(), nullptr, "1"), nullptr);
  doc->pool = pool;
}

TEST(XPathEval, AllocationFailures) {
  DocPtr doc = parse(kDoc);
  // The registry is fetched and one evaluation made before allocations start to fail, so whatever
  // these calls set up on first use stays out of the failing runs.
  ASSERT_NE(xpath_function_registry_get_standard(), nullptr);
  ResultPtr warm(quorvel_xpath_eval(doc.get(), nullptr, "/r"));
  const char *texts[] = {"//a/@id", "/r/a[2]/text()", "(//a | /r) except /r", "1 to 40",
                         "'PT1H' * 2 = 'PT2H'", "//a[1]/following::node()", "namespace::*"};
  for (const char *text : texts) {
    qvtest::run_with_alloc_failures([&](long failing) {
      QuorvelXPathResult *r = quorvel_xpath_eval(doc.get(), nullptr, text);
      // Only the run with no forced failure must give a result. The others may return null or a
      // result, and either is passed to the free function.
      if (failing == 0) {
        EXPECT_NE(r, nullptr) << text;
      }
      quorvel_xpath_result_free(r);
    });
  }
  ResultPtr as(quorvel_xpath_eval(doc.get(), nullptr, "//a"));
  QuorvelNode *nodes[2] = {quorvel_xpath_result_get_node(as.get(), 0), quorvel_xpath_result_get_node(as.get(), 1)};
  qvtest::run_with_alloc_failures([&](long failing) {
    QuorvelXPathResult *r = quorvel_xpath_eval_nodeset(doc.get(), nodes, 2, "@id | ..");
    if (failing == 0) {
      // Two id attributes plus the one parent both elements share make 3; a repeated parent would
      // make 4.
      EXPECT_EQ(quorvel_xpath_result_count(r), 3u);
    }
    quorvel_xpath_result_free(r);
  });
}

}  // namespace
