// element() and attribute() kind tests on every axis: a kind test checks
// the node kind whatever the axis's principal node kind (XPath 2.0
// section 3.2.1.2), in the tree-walking evaluator and at the public entry
// point alike. The expected counts were taken from Saxon-HE on the same
// document; generated documents check the kind tests against `instance of`.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"
#include "support/seeded_rng.h"

namespace {

// Counts the nodes that kind tests select and compares the counts with a fixed table, with
// hand-written forms and with an equivalent predicate. Each expression runs both in the tree
// walker and through the public evaluation call, so a disagreement shows which path is wrong. The
// fixed table covers thirteen axes from three sets of context nodes; the generated documents then
// vary the nesting and the namespaces. This document has five elements and six attributes, three
// of them named a, and the xmlns:p declaration is not counted as an attribute.
constexpr char kDoc[] =
    "<r xmlns:p=\"urn:p\" a=\"1\" p:b=\"2\"><x c=\"3\" a=\"5\"><y a=\"6\"/>t<!--c--><?pi d?></x>"
    "<p:z d=\"4\"><x/></p:z></r>";

// The order is fixed: position t here is column t of the counts in kRows. A test added or moved
// needs the same change in each row.
constexpr const char *kTests[] = {"element()",   "element(*)",   "element(x)",   "element(p:z)",
                                  "attribute()", "attribute(*)", "attribute(a)", "attribute(p:b)"};
constexpr size_t kTestCount = std::size(kTests);

struct AxisRow {
  const char *axis;
  const char *context;  // the context nodes, from the document node
  int counts[kTestCount];
};

// A path step yields a node once however many context nodes reach it. For ancestor-or-self from
// //@*, the attributes sit on r, the outer x, y and p:z, giving 4 elements, and the 6 attributes
// add themselves. For child from //node() the count is 4, not 5, because r is a child of the
// document node, which //node() does not include.
const AxisRow kRows[] = {
    {"ancestor", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"ancestor", "//node()", {3, 3, 1, 1, 0, 0, 0, 0}},
    {"ancestor", "//@*", {4, 4, 1, 1, 0, 0, 0, 0}},
    {"ancestor-or-self", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"ancestor-or-self", "//node()", {5, 5, 2, 1, 0, 0, 0, 0}},
    {"ancestor-or-self", "//@*", {4, 4, 1, 1, 6, 6, 3, 1}},
    {"attribute", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"attribute", "//node()", {0, 0, 0, 0, 6, 6, 3, 1}},
    {"attribute", "//@*", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"child", "/", {1, 1, 0, 0, 0, 0, 0, 0}},
    {"child", "//node()", {4, 4, 2, 1, 0, 0, 0, 0}},
    {"child", "//@*", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"descendant", "/", {5, 5, 2, 1, 0, 0, 0, 0}},
    {"descendant", "//node()", {4, 4, 2, 1, 0, 0, 0, 0}},
    {"descendant", "//@*", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"descendant-or-self", "/", {5, 5, 2, 1, 0, 0, 0, 0}},
    {"descendant-or-self", "//node()", {5, 5, 2, 1, 0, 0, 0, 0}},
    {"descendant-or-self", "//@*", {0, 0, 0, 0, 6, 6, 3, 1}},
    {"following", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"following", "//node()", {2, 2, 1, 1, 0, 0, 0, 0}},
    {"following", "//@*", {4, 4, 2, 1, 0, 0, 0, 0}},
    {"following-sibling", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"following-sibling", "//node()", {1, 1, 0, 1, 0, 0, 0, 0}},
    {"following-sibling", "//@*", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"namespace", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"namespace", "//node()", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"namespace", "//@*", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"parent", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"parent", "//node()", {3, 3, 1, 1, 0, 0, 0, 0}},
    {"parent", "//@*", {4, 4, 1, 1, 0, 0, 0, 0}},
    {"preceding", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"preceding", "//node()", {2, 2, 1, 0, 0, 0, 0, 0}},
    {"preceding", "//@*", {2, 2, 1, 0, 0, 0, 0, 0}},
    {"preceding-sibling", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"preceding-sibling", "//node()", {2, 2, 1, 0, 0, 0, 0, 0}},
    {"preceding-sibling", "//@*", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"self", "/", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"self", "//node()", {5, 5, 2, 1, 0, 0, 0, 0}},
    {"self", "//@*", {0, 0, 0, 0, 6, 6, 3, 1}},
};

// The parentheses matter for the context "/": without them "/" and "/child::x" would join into
// "//child::x", which searches the whole tree. With them the result is
// "count((/)/child::element())".
std::string count_expr(const char *context, const char *axis, const char *test) {
  return std::string("count((") + context + ")/" + axis + "::" + test + ")";
}

// The expressions bind p as the document does.
double public_number(QuorvelDocument *doc, const std::string &expr) {
  // The array holds prefix and URI in turn, and the 1 passed below counts pairs, not strings.
  const char *const pairs[] = {"p", "urn:p"};
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(pairs, 1);
  xptest::ResultPtr r(quorvel_xpath_eval_ns(doc, nullptr, expr.c_str(), ns));
  quorvel_xpath_ns_set_free(ns);
  // A null result becomes -1, which no count can equal, so a failed evaluation does not match a
  // row of the table.
  return r ? quorvel_xpath_result_number(r.get()) : -1;
}

// Runs 39 rows by 8 tests, 312 expressions, each through both evaluators against the same expected
// count.
TEST(KindTestAxes, EveryAxisChecksTheNodeKind) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  evaltest::Evaluator walker(doc.get());
  for (const AxisRow &row : kRows) {
    for (size_t t = 0; t < kTestCount; ++t) {
      const std::string expr = count_expr(row.context, row.axis, kTests[t]);
      // The walker's answer is compared as text, so the count must print as a plain integer such
      // as "6".
      EXPECT_EQ(evaltest::text(walker.run(expr).get()), std::to_string(row.counts[t])) << "tree walker: " << expr;
      EXPECT_EQ(public_number(doc.get(), expr), row.counts[t]) << "public: " << expr;
    }
  }
}

// The forms the kind tests once got wrong, as written by users.
TEST(KindTestAxes, AbbreviatedAndSelfForms) {
  // Two elements and three attributes, each attribute with its own name. That lets the string-join
  // case show which attributes self::attribute() kept, and in what order, where a count could not.
  xptest::DocPtr doc = xptest::parse("<r a='1' b='2'><e c='3'/></r>");
  ASSERT_NE(doc, nullptr);
  struct Case {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"count(//@*/self::attribute())", "3"},
      {"count(//@*/self::attribute(b))", "1"},
      {"count(//@*/self::attribute(x))", "0"},
      {"count(//@*/self::element())", "0"},
      {"count(//*/child::attribute())", "0"},
      {"count(//*/attribute::element())", "0"},
      {"count(//*/@element())", "0"},
      {"count(//attribute())", "3"},
      {"count(//e/attribute())", "1"},
      {"string-join(for $a in //@* return name($a/self::attribute()), ',')", "a,b,c"},
      {"count(//e/ancestor-or-self::element(r))", "1"},
      {"count(//@c/parent::element(e))", "1"},
  };
  evaltest::Evaluator walker(doc.get());
  for (const Case &c : cases) {
    EXPECT_EQ(evaltest::text(walker.run(c.expr).get()), c.expected) << "tree walker: " << c.expr;
    xptest::ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, c.expr));
    // A null result leaves the string null as well, and the comparison below then reports "<null>"
    // instead of reading through a null pointer.
    xptest::StringPtr s(r ? quorvel_xpath_result_string(r.get()) : nullptr);
    EXPECT_STREQ(s ? s.get() : "<null>", c.expected) << "public: " << c.expr;
  }
}

// A small document of nested elements with text, comments and attributes
// in and out of a namespace.
std::string generated_document(qv_test::Rng &rng) {
  // x and p:x share a local name but not a namespace, as do the attributes a and p:a, so a kind
  // test that compares local names alone gives a wrong count.
  static constexpr const char *kNames[] = {"x", "y", "p:x", "z"};
  // Each non-empty choice starts with a space because it is appended straight after the element
  // name. No choice repeats an attribute name, which would make the document ill-formed.
  static constexpr const char *kAttributes[] = {"", " a='1'", " p:a='2'", " b='3'", " a='1' p:a='2'", " p:a='2' b='3'"};
  std::string xml = "<r xmlns:p='urn:p'" + std::string(rng.pick(kAttributes)) + ">";
  // A stack of end tags for the open elements below r. Its size limits the nesting to eight.
  std::string closing[8];
  size_t depth = 0;
  for (int i = 0; i < 14; ++i) {
    switch (rng.below(5)) {
      // Two of the five cases open an element and one closes it, so documents tend to nest. At
      // depth eight the step adds nothing.
      case 0:
      case 1:
        if (depth < std::size(closing)) {
          const std::string name = rng.pick(kNames);
          xml += "<" + name + rng.pick(kAttributes) + ">";
          closing[depth++] = "</" + name + ">";
        }
        break;
      case 2:
        // Closes the innermost open element. With nothing open the step is skipped, so r is not
        // closed before the loop ends.
        if (depth > 0) xml += closing[--depth];
        break;
      case 3: xml += "t"; break;
      default: xml += "<!--c-->"; break;
    }
  }
  while (depth > 0) xml += closing[--depth];
  // The elements still open have been closed by now, innermost first, so only r is left.
  return xml + "</r>";
}

TEST(KindTestAxes, GeneratedDocumentsAgreeWithInstanceOf) {
  // The namespace axis is left to the fixed table; these twelve axes, three contexts and four
  // pairs give 144 comparisons for each document.
  static constexpr const char *kAxes[] = {"ancestor",  "ancestor-or-self", "attribute",  "child",
                                          "descendant", "descendant-or-self", "following", "following-sibling",
                                          "parent",    "preceding",        "preceding-sibling", "self"};
  static constexpr const char *kContexts[] = {"/", "//node()", "//@*"};
  // Each kind test and the same selection through `instance of`.
  static constexpr const char *kPairs[][2] = {
      {"element()", "node()[. instance of element()]"},
      {"element(x)", "node()[. instance of element() and local-name() = 'x' and namespace-uri() = '']"},
      {"attribute()", "node()[. instance of attribute()]"},
      {"attribute(a)", "node()[. instance of attribute() and name() = 'a']"},
  };
  // A fixed seed makes the same twenty documents on each run, so a failure can be repeated. The
  // generator lives outside the loop so that each round continues the sequence instead of starting
  // it again.
  qv_test::Rng rng{64};
  for (int round = 0; round < 20; ++round) {
    const std::string xml = generated_document(rng);
    xptest::DocPtr doc = xptest::parse(xml);
    ASSERT_NE(doc, nullptr) << xml;
    evaltest::Evaluator walker(doc.get());
    for (const char *axis : kAxes)
      for (const char *context : kContexts)
        for (const auto &pair : kPairs) {
          const std::string expr = count_expr(context, axis, pair[0]);
          // The second form selects with node(), which accepts any kind, and leaves the choice to
          // the predicate, so it does not depend on the kind test being checked. For attribute(a)
          // it compares name(), which is "p:a" for the prefixed attribute and so rules it out.
          const std::string oracle = count_expr(context, axis, pair[1]);
          const double expected = public_number(doc.get(), oracle);
          EXPECT_EQ(public_number(doc.get(), expr), expected) << xml << "\n" << expr;
          // The walker is held to its own answer for the predicate form, apart from the public
          // result above.
          EXPECT_EQ(evaltest::text(walker.run(expr).get()), evaltest::text(walker.run(oracle).get()))
              << xml << "\n" << expr;
        }
  }
}

}  // namespace
