// Match patterns: which texts get a step form, and that every form of the
// matcher gives the answer the expression gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xslt_fixture.h"

namespace {

using xslttest::count_calls;
using xslttest::DocumentPtr;
using xslttest::parse_document;
using xslttest::patterns_of;
using xslttest::ResultPtr;
using xslttest::template_matching;

// Checks the matcher from two sides: the step form stored for a pattern's text, and the nodes that
// the pattern then accepts. The first test reads the step fields directly. The later ones mostly
// go through matched, which selects candidate nodes with an XPath expression, offers each to
// xslt_pattern_matches_ex and collects a label for those accepted, so an expected list fixes both
// the nodes and their order. Pairs of patterns with the same meaning, one decided by steps and one
// by its expression, are held to the same answer. The last test counts calls of the evaluation
// function to tell which of the two ways was taken.
std::string steps_of(int count, const char *step) {
  std::string text = step;
  // steps_of(3, "a") gives "a/a/a". The first step is already in place, so a count below one still
  // yields one step.
  for (int i = 1; i < count; ++i) text.append("/").append(step);
  return text;
}

TEST(XsltPatternSteps, WhichTextsGetAStepForm) {
  struct Case {
    std::string match;
    int steps;  // 0: no step form
    // Set for a leading "/" or "//", whatever the number of steps: "//item" is rooted with one
    // step, and "/" is rooted with none.
    bool rooted;
  } cases[] = {
      {"item", 1, false},
      {"/doc/item", 2, true},
      {"doc / item", 2, false},
      {"@id", 1, false},
      {"text()", 1, false},
      {"processing-instruction()", 1, false},
      {"comment( )", 1, false},
      {"item[2]", 1, false},
      {"item[@type='x']", 1, false},
      {"a/b[c[d]]", 2, false},
      {steps_of(32, "a"), 32, false},
      {steps_of(33, "a"), 0, false},
      {"//item", 1, true},
      {"/doc//item", 2, true},
      {"a//b", 2, false},
      {"a//b/c//@d", 4, false},
      {"child::a/attribute::b", 2, false},
      {"descendant::a", 0, false},
      // Prefixed name tests have a step form (their namespace is looked up
      // when a node is matched).
      {"p:item", 1, false},
      {"p:*/q:item", 2, false},
      {"@p:id", 1, false},
      {"@p:*", 1, false},
      {"id('x')", 0, false},
      {"a[1]/b", 2, false},
      // The position and the size in a first predicate are counted among
      // the siblings; after another predicate they are left to the
      // expression.
      {"item[position()=1]", 1, false},
      {"item[1=last()]", 1, false},
      {"item[@a][position()=1]", 0, false},
      {"a/item[last()][@a]", 2, false},
      // A processing-instruction test with a target has a step form.
      {"processing-instruction('x')", 1, false},
      {"a/processing-instruction( 'x' )", 2, false},
      {"processing-instruction('x y')", 0, false},
      {"/", 0, true},
  };
  for (const Case &c : cases) {
    auto xslt = template_matching(c.match);
    const XsltMatchPattern *p = patterns_of(xslt);
    ASSERT_NE(p, nullptr) << c.match;
    EXPECT_EQ(p->steps_usable != 0, c.steps > 0) << c.match;
    // A text without a step form must report zero, not the steps it was written with: 32 steps are
    // kept as 32, but 33 give 0.
    EXPECT_EQ(p->step_count, c.steps) << c.match;
    EXPECT_EQ(p->rooted != 0, c.rooted) << c.match;
  }
  auto pi = template_matching("processing-instruction()");
  EXPECT_EQ(patterns_of(pi)->steps[0].kind, kXsltStepPi);
  auto numbered = template_matching("item[2]");
  // An ASSERT, because the next line reads the first predicate and needs it to be there.
  ASSERT_EQ(patterns_of(numbered)->steps[0].predicate_count, 1);
  EXPECT_NE(patterns_of(numbered)->steps[0].predicates[0], nullptr);
  auto attribute = template_matching("@id");
  EXPECT_TRUE(patterns_of(attribute)->steps[0].is_attribute);
}

// Matches the pattern against each node that the expression selects and
// returns the value of `label` at each node that matched, in order.
std::vector<std::string> matched(QuorvelDocument *doc, const std::string &match, const char *candidates,
                                 const char *label, QuorvelXPathNamespaceSet *ns = nullptr) {
  std::vector<std::string> out;
  auto xslt = template_matching(match);
  EXPECT_NE(xslt, nullptr) << match;
  // EXPECT_NE records the failure but does not leave the function, so the null case has to return
  // before patterns_of is used.
  if (!xslt) return out;
  ResultPtr nodes(quorvel_xpath_eval(doc, nullptr, candidates));
  EXPECT_NE(nodes, nullptr) << candidates;
  for (size_t i = 0; i < quorvel_xpath_result_count(nodes.get()); ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(nodes.get(), i);
    if (!xslt_pattern_matches_ex(patterns_of(xslt), node, doc, ns, nullptr, nullptr)) continue;
    // The label is evaluated with the accepted node as its context, so "string(@id)" reads that
    // node's own attribute.
    ResultPtr name(quorvel_xpath_eval(doc, node, label));
    char *text = quorvel_xpath_result_string(name.get());
    // The text is copied into the vector before it is freed. A null string shows up as "?", which
    // keeps one label for each accepted node.
    out.push_back(text ? text : "?");
    quorvel_free_string(text);
  }
  return out;
}

using Labels = std::vector<std::string>;

// Items 1 and 2 are children of doc, 3 lies inside 2, and 4 inside x. The positional cases depend
// on this: 1, 3 and 4 are each the first item of their parent, while 3 and 4 are also the last.
const char *const kSource =
    "<doc><item id='1'/><item id='2' type='x'><item id='3'/></item><x><item id='4'/></x>"
    "<?pi d?><!--c--><t>text<![CDATA[cdata]]></t></doc>";

TEST(XsltPatternMatch, StepAndExpressionFormsAgree) {
  DocumentPtr doc = parse_document(kSource);
  ASSERT_NE(doc, nullptr);
  struct Case {
    std::string match;
    Labels expected;
  } cases[] = {
      {"item", {"1", "2", "3", "4"}},
      {"/doc/item", {"1", "2"}},
      {"doc/item", {"1", "2"}},
      {"item/item", {"3"}},
      {"item[2]", {"2"}},
      {"item[@type='x']", {"2"}},
      {"item[@type = 'x']", {"2"}},
      {"item[item]", {"2"}},
      {"//item", {"1", "2", "3", "4"}},
      {"x//item", {"4"}},
      {"x[1]/item", {"4"}},
      {"item[position()=1]", {"1", "3", "4"}},
      {"item[1=last()]", {"3", "4"}},
      {"*/*/item", {"3", "4"}},
      {"doc/*/item | item[1]", {"1", "3", "4"}},
  };
  for (const Case &c : cases) EXPECT_EQ(matched(doc.get(), c.match, "//item", "string(@id)"), c.expected) << c.match;
}

TEST(XsltPatternMatch, AttributesTextAndOtherKinds) {
  DocumentPtr doc = parse_document(kSource);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(matched(doc.get(), "@id", "//@*", "name()"), (Labels{"id", "id", "id", "id"}));
  EXPECT_EQ(matched(doc.get(), "@*", "//@*", "name()"), (Labels{"id", "id", "type", "id", "id"}));
  // The label climbs from the matched attribute to its element and takes the first id found there.
  // Without the [1] the set would also hold the id of item 3, which is nested in item 2.
  EXPECT_EQ(matched(doc.get(), "item[@type]/@id", "//@*", "string((..//@id)[1])"), (Labels{"2"}));
  // The CDATA section is a text node of its own beside the plain text, hence two labels.
  EXPECT_EQ(matched(doc.get(), "text()", "//node()", "string(.)"), (Labels{"text", "cdata"}));
  EXPECT_EQ(matched(doc.get(), "comment()", "//node()", "string(.)"), (Labels{"c"}));
  EXPECT_EQ(matched(doc.get(), "processing-instruction()", "//node()", "name()"), (Labels{"pi"}));
  EXPECT_EQ(matched(doc.get(), "processing-instruction('pi')", "//node()", "name()"), (Labels{"pi"}));
  EXPECT_EQ(matched(doc.get(), "doc/processing-instruction( 'pi' )", "//node()", "name()"), (Labels{"pi"}));
  EXPECT_EQ(matched(doc.get(), "processing-instruction('other')", "//node()", "name()"), (Labels{}));
  // A named pattern that only its expression can decide, tried on nodes
  // of every kind.
  EXPECT_EQ(matched(doc.get(), "item[1=last()]", "//node() | //@*", "string(@id)"), (Labels{"3", "4"}));
  // A bare name tests elements only, so no attribute is accepted.
  EXPECT_EQ(matched(doc.get(), "item", "//@*", "name()"), Labels{});
}

TEST(XsltPatternMatch, OnlyTheDocumentNodeMatchesTheRootPattern) {
  DocumentPtr doc = parse_document(kSource);
  ASSERT_NE(doc, nullptr);
  for (const char *match : {"/", " / "}) {
    auto xslt = template_matching(match);
    ASSERT_NE(xslt, nullptr);
    EXPECT_TRUE(xslt_pattern_matches_ex(patterns_of(xslt), quorvel_document_node(doc.get()), doc.get(), nullptr,
                                        nullptr, nullptr))
        << match;
    // "//node()" reaches children only and so never selects the document node, which is why that
    // node is passed in directly above and this list must be empty.
    EXPECT_EQ(matched(doc.get(), match, "//node() | //@*", "name()"), Labels{}) << match;
  }
  // A pattern's first step asks for a child or an attribute of something, and the document node
  // has no parent. "/doc" means the element below it, as the checks after this loop confirm.
  for (const char *match : {"node()", "*", "doc", "/doc"}) {
    auto xslt = template_matching(match);
    EXPECT_FALSE(xslt_pattern_matches_ex(patterns_of(xslt), quorvel_document_node(doc.get()), doc.get(), nullptr,
                                         nullptr, nullptr))
        << match;
  }
  EXPECT_EQ(matched(doc.get(), "/doc", "//*", "name()"), Labels{"doc"});
  EXPECT_EQ(matched(doc.get(), "doc", "//*", "name()"), Labels{"doc"});
}

TEST(XsltPatternMatch, AnUnprefixedNameMatchesOnlyElementsWithoutNamespace) {
  // Every form of the matcher (root shortcut, steps, expression) agrees.
  DocumentPtr in_namespace = parse_document("<item xmlns='u'><item/><r xmlns=''><item/></r></item>");
  ASSERT_NE(in_namespace, nullptr);
  struct Case {
    const char *match;
    Labels expected;
  } cases[] = {
      {"item", {"r/item"}},
      {"item | x", {"r/item"}},
      {"r/item", {"r/item"}},
      {"item[1]", {"r/item"}},
      {"item[true()]", {"r/item"}},
      {"*", {"item", "item/item", "item/r", "r/item"}},
  };
  // Labels read as parent/name. count(..[self::*]) is 1 below an element and 0 below the document
  // node, so substring yields "/" or nothing: the outermost element gives "item", the one inside r
  // gives "r/item".
  const char *label = "concat(name(..[self::*]), substring('/', 1, count(..[self::*])), name())";
  for (const Case &c : cases)
    EXPECT_EQ(matched(in_namespace.get(), c.match, "//*", label), c.expected) << c.match;

  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  ASSERT_EQ(quorvel_xpath_ns_set_add(ns, "p", "u"), 0);
  // Bound to a namespace that the document does not use, so "e:item" must fail although the local
  // name fits.
  ASSERT_EQ(quorvel_xpath_ns_set_add(ns, "e", "urn:other"), 0);
  EXPECT_EQ(matched(in_namespace.get(), "p:item", "//*", label, ns), (Labels{"item", "item/item"}));
  // Prefixed steps against the namespace bound to the prefix, beside the
  // same tests in a form only the expression takes (a predicate on an
  // inner step).
  struct Prefixed {
    const char *match;
    const char *evaluated;
    // Only the two outer items are in the namespace bound to p. The r element resets the default
    // namespace, so "p:r" finds nothing, and r and its item are reached by unprefixed steps.
    Labels expected;
  } prefixed[] = {
      {"p:*", "p:*[true()]", {"item", "item/item"}},
      {"p:item/p:item", "p:item[true()]/p:item", {"item/item"}},
      {"p:item/r/item", "p:item[true()]/r/item", {"r/item"}},
      {"p:r", "p:r[true()]", {}},
      {"e:item", "e:item[true()]", {}},
  };
  for (const Prefixed &c : prefixed) {
    EXPECT_EQ(matched(in_namespace.get(), c.match, "//*", label, ns), c.expected) << c.match;
    EXPECT_EQ(matched(in_namespace.get(), c.evaluated, "//*", label, ns), c.expected) << c.evaluated;
  }
  // Prefixed attribute tests, in step form and in expression form.
  DocumentPtr attributes = parse_document("<doc xmlns:p='u' p:id='1' id='2'><e p:x='3' x='4'/></doc>");
  ASSERT_NE(attributes, nullptr);
  for (const char *match : {"@p:id", "@p:id[true()]"})
    EXPECT_EQ(matched(attributes.get(), match, "//@*", "name()", ns), (Labels{"p:id"})) << match;
  // (The step form only: the expression's attribute wildcard does not
  // look at the prefix.)
  EXPECT_EQ(matched(attributes.get(), "@p:*", "//@*", "name()", ns), (Labels{"p:id", "p:x"}));
  // The element e also has an unprefixed x, which must not be accepted for p:x.
  for (const char *match : {"e/@p:x", "e[true()]/@p:x"})
    EXPECT_EQ(matched(attributes.get(), match, "//@*", "name()", ns), (Labels{"p:x"})) << match;
  EXPECT_EQ(matched(attributes.get(), "@e:*", "//@*", "name()", ns), (Labels{}));
  // The set is borrowed by each call to matched, so it is freed only after the last one that
  // passes it. The comparison below runs without any bindings.
  quorvel_xpath_ns_set_free(ns);
  // A prefix the stylesheet does not bind is left to the expression.
  EXPECT_EQ(matched(in_namespace.get(), "q:item", "//*", label), matched(in_namespace.get(), "q:item[true()]", "//*", label));
}

TEST(XsltPatternMatch, ThirtyThreeStepsMatchThroughTheExpression) {
  std::string text;
  // The 34 nested elements have 0 to 33 ancestors named a, and that count serves as the label.
  for (int i = 0; i < 34; ++i) text += "<a>";
  for (int i = 0; i < 34; ++i) text += "</a>";
  DocumentPtr doc = parse_document(text);
  ASSERT_NE(doc, nullptr);
  // A pattern of 33 steps needs a node with at least 32 ancestors, so the two innermost match.
  // With a leading slash the depth must be exact, leaving 32, and the rooted pattern of 32 steps,
  // the longest that has a step form, accepts 31.
  EXPECT_EQ(matched(doc.get(), steps_of(33, "a"), "//a", "count(ancestor::a)"), (Labels{"32", "33"}));
  EXPECT_EQ(matched(doc.get(), std::string("/").append(steps_of(33, "a")), "//a", "count(ancestor::a)"), (Labels{"32"}));
  EXPECT_EQ(matched(doc.get(), std::string("/").append(steps_of(32, "a")), "//a", "count(ancestor::a)"), (Labels{"31"}));
}

TEST(XsltPatternMatch, TheEvaluationFunctionServesTheExpressionPath) {
  DocumentPtr doc = parse_document(kSource);
  ASSERT_NE(doc, nullptr);
  // A size after another predicate is left to the expression.
  auto xslt = template_matching("item[position()][1=last()] | item");
  ASSERT_NE(xslt, nullptr);
  int calls = 0;
  // Item 3 is the only item in its parent, so its size is 1 and the first alternative holds for
  // it.
  ResultPtr item(quorvel_xpath_eval(doc.get(), nullptr, "//item[@id='3']"));
  QuorvelNode *node = quorvel_xpath_result_get_node(item.get(), 0);
  EXPECT_TRUE(xslt_pattern_matches_ex(patterns_of(xslt), node, doc.get(), nullptr, count_calls, &calls));
  // The plain "item" alternative would make the result true by itself, so the counter is what
  // shows that the expression was evaluated. The exact number of calls is left open.
  EXPECT_GT(calls, 0);
  // The second alternative alone decides by its steps, without evaluating.
  calls = 0;
  // Starting from next leaves the first alternative out of the decision.
  EXPECT_TRUE(xslt_pattern_matches_ex(patterns_of(xslt)->next, node, doc.get(), nullptr, count_calls, &calls));
  EXPECT_EQ(calls, 0);
  // A null pattern, node or document is answered with no match, each tried with the other two
  // arguments valid.
  EXPECT_FALSE(xslt_pattern_matches_ex(nullptr, node, doc.get(), nullptr, nullptr, nullptr));
  EXPECT_FALSE(xslt_pattern_matches_ex(patterns_of(xslt), nullptr, doc.get(), nullptr, nullptr, nullptr));
  EXPECT_FALSE(xslt_pattern_matches_ex(patterns_of(xslt), node, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
