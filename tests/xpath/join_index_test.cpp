// Joins answered by lookup: a step predicate `relative = independent`
// evaluated again and again within one evaluation gives what the same
// predicate gives unindexed (written `(p) and true()`, a shape no table
// answers), in XQuery, XPath 3.1 and XPath 1.0 evaluation, on duplicate
// values, missing attributes, candidates with several values, numbers and
// booleans (which compare otherwise), nodes of other documents, after
// edits, and when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xpath/index/join_index.h"

namespace {

using xptest::DocPtr;
using xptest::ResultPtr;

const char *kDoc =
    "<r>"
    "<p id='a'/><p id='b'/><p id='c'/><p id=''/><p/><p id='1'/><p id='01'/><p id=' 2'/><p id='a'/>"
    "<c k='a'><v>a</v><v>a</v></c>"
    "<c k='b'><v>a</v><v>b</v></c>"
    "<c><v>c</v></c>"
    "<c k='a'><v/></c>"
    "<c k=''><v>1</v></c>"
    "<c k='1'><v>01</v><v>2</v></c>"
    "<c k='2.0'><v>1.0</v></c>"
    "<c k='x'><w>a</w></c>"
    "<d><c k='a'><v>a</v></c></d>"
    "</r>";

// The items of a result, each as its node identity (elements of the
// input document) or its string value (a constructed node is made anew by
// every evaluation), joined by '|'.
std::string show(QuorvelXPathResult *raw, QuorvelDocument *input) {
  ResultPtr r(raw);
  const std::vector<QuorvelNode *> nodes = xptest::tree_nodes(input);
  auto in_input = [&](QuorvelNode *node) { return std::find(nodes.begin(), nodes.end(), node) != nodes.end(); };
  if (r == nullptr) return "<null>";
  if (quorvel_xpath_result_type(r.get()) != QUORVEL_XPATH_NODESET) {
    xptest::StringPtr s(quorvel_xpath_result_string(r.get()));
    return s ? s.get() : "<null string>";
  }
  std::string out;
  for (size_t i = 0; i < quorvel_xpath_result_count(r.get()); ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(r.get(), i);
    const char *value = quorvel_xpath_result_node_value(r.get(), i);
    char identity[32];
    std::snprintf(identity, sizeof identity, "%p", static_cast<void *>(node));
    out += std::to_string(quorvel_xpath_result_node_kind(r.get(), i)) + ":" +
           (node != nullptr && node->kind == QUORVEL_NODE_ELEMENT && in_input(node) ? identity : (value ? value : "")) +
           "|";
  }
  return out;
}

enum Indexed { kNo, kYes, kEither };

// prefix [predicate] suffix; the unindexed form wraps the predicate.
struct JoinCase {
  const char *prefix;
  const char *predicate;
  const char *suffix;
  Indexed indexed;
};

std::string joined(const JoinCase &c) { return std::string(c.prefix) + "[" + c.predicate + "]" + c.suffix; }
std::string unindexed(const JoinCase &c) {
  return std::string(c.prefix) + "[(" + c.predicate + ") and true()]" + c.suffix;
}

// XPath 3.1 and XQuery: loops that evaluate the step once per outer item.
const JoinCase kLoopCases[] = {
    {"for $p in //p return //c", "@k = $p/@id", "", kYes},
    {"for $p in //p return /r/c", "v = $p/@id", "", kYes},
    {"for $p in //p return /r/c", "$p/@id = v", "", kYes},
    {"for $p in //p return /r/c", "v/text() = $p/@id", "", kYes},
    {"for $p in //p return /r/c", ". = $p/@id", "", kYes},
    {"for $p in //p return /r/c", "@k = $p/@missing", "", kYes},
    {"for $p in //p return /r/c", "v = $p/@id", "[2]", kYes},
    {"for $p in //p return /r/c", "v = //p/@id", "/@k", kYes},
    {"for $p in //p return count(/r/c", "@k = $p/@id", ")", kYes},
    {"for $x in ('1', '01', 'a', '2.0') return /r/c", "v = $x", "", kYes},
    {"for $x in ('1', '01', 'a', '2.0') return /r/c", "@k = $x", "", kYes},
    // Numbers compare as numbers ("01" and "1.0" equal 1), booleans as
    // the truth of the set: never by string.
    {"for $x in (1, 2, 1.0) return /r/c", "v = $x", "", kNo},
    {"for $x in (1, 2) return /r/c", "@k = $x", "", kNo},
    {"for $b in (true(), false()) return /r/c", "w = $b", "", kNo},
    {"for $u in (xs:untypedAtomic('a'), 'b', xs:untypedAtomic('01')) return /r/c", "v = $u", "", kEither},
    // Untyped values (atomized nodes) compare with a node's value as text.
    {"for $u in distinct-values(//p/@id) return /r/c", "v = $u", "", kYes},
    {"for $u in data(//c/@k) return //c", "@k = $u", "/v", kYes},
    {"for $u in (xs:untypedAtomic('01'), xs:untypedAtomic('1'), xs:untypedAtomic('1.0')) return /r/c", "v = $u", "",
     kYes},
    {"for $p in //p return /r/c", "v = $p/@id and @k", "", kNo},
    // Filters over the same set each time.
    {"let $cs := /r/c return for $p in //p return $cs", "@k = $p/@id", "", kYes},
    {"let $cs := //c return for $p in //p return $cs", "v = $p/@id", "[1]", kYes},
    {"for $p in //p return (/r/c)", "$p/@id = v", "", kYes},
    {"let $cs := /r/c return for $x in (1, 2) return $cs", "v = $x", "", kNo},
    // A set that changes from one evaluation to the next.
    {"for $p in //p return (/r/c[@k = $p/@id or false()] | /r/d/c)", "v = 'a'", "", kEither},
};

// Outer nodes of another document (an element constructed by the query)
// against candidates of the input, and the other way round.
const JoinCase kQueryCases[] = {
    {"let $o := <q><p id='a'/><p id='2'/><p/></q> for $p in $o/p return /r/c", "v = $p/@id", "", kYes},
    {"let $o := <q><c k='a'/><c k='b'/><c/></q> for $p in //p return $o/c", "@k = $p/@id", "", kNo},
    {"for $p in /r/p let $a := /r/c", "@k = $p/@id", " return count($a)", kYes},
    // A filtered set holding nodes of two documents is not answered.
    {"let $o := <q><c k='a'/></q> let $cs := (/r/c, $o/c) for $p in //p return $cs", "@k = $p/@id", "", kNo},
};

// XPath 1.0: a step inside a predicate runs once per outer node.
const JoinCase kXPath10Cases[] = {
    {"//p[/r/c", "v = 'a'", "]", kYes},
    {"//p[/r/c", "@k = //p/@id", "]/@id", kYes},
    {"//p[count(/r/c", "v = 'a'", ") = 2]", kYes},
    {"//p[/r/c", "v = 1", "]", kNo},
    {"//p[/r/c", "v = (1 = 1)", "]", kNo},
    {"//p[(/r/c)", "v = 'a'", "]", kYes},
};

struct Counted {
  std::string text;
  uint64_t answered;
};

template <typename Evaluate>
Counted counted(Evaluate evaluate) {
  uint64_t before = xpath_join_answer_counter();
  std::string text = evaluate();
  return {text, xpath_join_answer_counter() - before};
}

void expect_same(const JoinCase &c, const Counted &join, const Counted &plain) {
  EXPECT_EQ(join.text, plain.text) << joined(c);
  EXPECT_EQ(plain.answered, 0u) << unindexed(c);
  if (c.indexed == kYes) {
    EXPECT_GT(join.answered, 0u) << joined(c);
  }
  if (c.indexed == kNo) {
    EXPECT_EQ(join.answered, 0u) << joined(c);
  }
  EXPECT_NE(join.text, "<null>") << joined(c);
}

std::string xquery(QuorvelDocument *doc, const std::string &text) {
  QuorvelXQuery *query = quorvel_xquery_parse(text.data(), text.size());
  if (query == nullptr) return "<no query>";
  std::string out = show(quorvel_xquery_eval(query, doc, nullptr), doc);
  quorvel_xquery_free(query);
  return out;
}

std::string xpath10(QuorvelDocument *doc, const std::string &text) {
  int status = 0;
  return show(quorvel_xpath_eval_versioned(doc, nullptr, text.c_str(), 1, &status), doc);
}

TEST(JoinIndex, LoopsAnswerWhatTheScanAnswers) {
  DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (const JoinCase &c : kLoopCases) {
    expect_same(c, counted([&] { return show(quorvel_xpath_eval(doc.get(), nullptr, joined(c).c_str()), doc.get()); }),
                counted([&] { return show(quorvel_xpath_eval(doc.get(), nullptr, unindexed(c).c_str()), doc.get()); }));
    expect_same(c, counted([&] { return xquery(doc.get(), joined(c)); }),
                counted([&] { return xquery(doc.get(), unindexed(c)); }));
  }
  for (const JoinCase &c : kQueryCases)
    expect_same(c, counted([&] { return xquery(doc.get(), joined(c)); }),
                counted([&] { return xquery(doc.get(), unindexed(c)); }));
  for (const JoinCase &c : kXPath10Cases)
    expect_same(c, counted([&] { return xpath10(doc.get(), joined(c)); }),
                counted([&] { return xpath10(doc.get(), unindexed(c)); }));
}

TEST(JoinIndex, KnownAnswers) {
  DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  // Per person: the auctions whose key is the person's id; duplicates of a
  // value and a candidate with a value twice count once.
  EXPECT_EQ(show(quorvel_xpath_eval(doc.get(), nullptr,
                                    "string-join(for $p in //p return string(count(/r/c[v = $p/@id])), ',')"),
                 doc.get()),
            "2,1,1,1,0,1,1,0,2");
  // A number bound by `for` compares as a number: "1", "01" and "1.0" are
  // 1; an untyped item as its text.
  EXPECT_EQ(show(quorvel_xpath_eval(doc.get(), nullptr,
                                    "string-join(for $x in (1, 2, xs:untypedAtomic('01')) "
                                    "return string(count(/r/c[v = $x])), ',')"),
                 doc.get()),
            "3,1,1");
  // A string compares as a string: "01" and "1.0" are not "1".
  EXPECT_EQ(show(quorvel_xpath_eval(doc.get(), nullptr,
                                    "string-join(for $x in ('1', '01') return string(count(/r/c[v = $x])), ',')"),
                 doc.get()),
            "1,1");
}

// A context kept across evaluations (as a caller of the evaluator may
// keep one) sees structural edits: the document's mutation counter drops
// the tables.
TEST(JoinIndex, EditsWithinOneContext) {
  DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  evaltest::Evaluator evaluator(doc.get());
  const char *join = "for $p in //p return string(count(/r/c[@k = $p/@id]))";
  const char *plain = "for $p in //p return string(count(/r/c[(@k = $p/@id) and true()]))";
  auto run = [&](const char *text) {
    evaltest::TreePtr tree = evaltest::parse_expr(text);
    // One tree, evaluated twice: the second evaluation meets the tables
    // the first built.
    std::string first = show(evaluate_expr(&evaluator.ctx, tree.get()), doc.get());
    std::string second = show(evaluate_expr(&evaluator.ctx, tree.get()), doc.get());
    EXPECT_EQ(first, second) << text;
    return second;
  };
  std::string before = run(join);
  EXPECT_EQ(before, run(plain));
  QuorvelElement *root = quorvel_document_root(doc.get());
  QuorvelElement *added = quorvel_element_create_child(root, "c");
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(quorvel_element_set_attribute(added, "k", "b"), QUORVEL_OK);
  std::string after = run(join);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, run(plain));
  ASSERT_EQ(quorvel_node_unlink(quorvel_element_as_node(added)), QUORVEL_OK);
  EXPECT_EQ(run(join), before);
}

// Between evaluations any edit counts, values included.
TEST(JoinIndex, EditsBetweenEvaluations) {
  DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  const JoinCase c = {"for $p in //p return /r/c", "@k = $p/@id", "", kYes};
  auto compare = [&] {
    expect_same(c, counted([&] { return show(quorvel_xpath_eval(doc.get(), nullptr, joined(c).c_str()), doc.get()); }),
                counted([&] { return show(quorvel_xpath_eval(doc.get(), nullptr, unindexed(c).c_str()), doc.get()); }));
  };
  compare();
  QuorvelElement *first_c = xptest::element_named(doc.get(), "c");
  ASSERT_EQ(quorvel_element_set_attribute(first_c, "k", "c"), QUORVEL_OK);
  compare();
  ASSERT_EQ(quorvel_element_remove_attribute(first_c, "k"), QUORVEL_OK);
  compare();
  ASSERT_NE(quorvel_element_create_child(quorvel_document_root(doc.get()), "c"), nullptr);
  compare();
}

// Running out of memory anywhere (building a table, reading the other
// side, answering) fails the evaluation or falls back to the scan: never
// a smaller answer.
TEST(JoinIndex, AllocationFailureGivesNoPartialAnswer) {
  DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (const char *text : {"for $p in //p return /r/c[v = $p/@id]",
                           "let $cs := /r/c return for $p in //p return $cs[@k = $p/@id][v]"}) {
    const std::string expected = show(quorvel_xpath_eval(doc.get(), nullptr, text), doc.get());
    ASSERT_NE(expected, "<null>") << text;
    long points = qvtest::run_with_alloc_failures([&](long failing) {
      std::string got = show(quorvel_xpath_eval(doc.get(), nullptr, text), doc.get());
      if (got != "<null>") {
        EXPECT_EQ(got, expected) << text << ", failing allocation " << failing;
      }
    });
    EXPECT_GT(points, 0) << text;
  }
}

}  // namespace
