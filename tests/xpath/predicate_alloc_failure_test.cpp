// Predicates, filters and quantified tests under allocation failure: an
// evaluation that runs out of memory while deciding whether an item stays
// fails as a whole. A predicate error is absorbed (the item is dropped), but
// a lost allocation must never pass for a smaller correct-looking answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eval_fixture.h"
#include "forms_fixture.h"
#include "support/alloc_failure.h"

namespace {

const char *kDoc =
    "<site><items>"
    "<item id='a3'><name>n3</name></item>"
    "<item id='a7'><name>n7</name></item>"
    "<item id='a9'><name>n9</name></item>"
    "</items><people>"
    "<person><profile income='60000'/><name>p1</name></person>"
    "<person><profile income='10000'/><name>p2</name></person>"
    "<person><profile income='90000.5'/><name>p3</name></person>"
    "</people></site>";

const formstest::Case kCases[] = {
    {"//item[@id = concat('a', '7')]/name", "n7"},
    {"//person[profile/@income > 50000]/name", "p1|p3"},
    {"//person[name[. = concat('p', '2')]]/name", "p2"},
    {"//item[position() > 1][@id != concat('a', '9')]/name", "n7"},
    {"(//item)[@id = concat('a', '9')]/name", "n9"},
    // An atomic item has no tree of its own: the document is reached
    // through a variable (`//` at 'x' would be XPTY0020).
    {"let $d := (/) return ('x')[count($d//item[@id = concat('a', '3')]) = 1]", "x"},
    {"//item[some $n in name satisfies $n = concat('n', '9')]/name", "n9"},
    {"//person[every $i in profile/@income satisfies $i < 50000]/name", "p2"},
};

// The string values of a result's items joined by '|' (a value that is
// no node set as its string value); the result is released.
std::string show(QuorvelXPathResult *result) {
  std::string out;
  if (result->kind == QUORVEL_XPATH_NODESET) {
    for (uint64_t i = 0; result->value.nodes != nullptr && i < result->value.nodes->count; ++i) {
      if (i > 0) out += '|';
      out += xptest::take(get_node_text(result->value.nodes->items[i]));
    }
  } else {
    out = xptest::take(xpath_to_string(result));
  }
  xpath_result_free(result);
  return out;
}

// Runs `evaluate` (which gives the shown answer and false when the
// evaluation failed) for every failing allocation point and
// checks that each run either failed or gave the full answer.
template <typename Evaluate>
void expect_answer_or_failure(const formstest::Case &c, Evaluate evaluate) {
  long points = qvtest::run_with_alloc_failures([&](long failing) {
    std::string shown;
    bool fired_during_evaluation = false;
    if (!evaluate(&shown, &fired_during_evaluation)) return;
    if (failing == 0) {
      EXPECT_EQ(shown, c.expected) << c.expression;
    } else if (fired_during_evaluation && shown != c.expected) {
      ADD_FAILURE() << c.expression << " gave \"" << shown << "\" when allocation " << failing << " failed";
    }
  });
  EXPECT_GT(points, 3) << c.expression;
}

TEST(PredicateAllocFailure, PublicEvaluationGivesTheAnswerOrFails) {
  for (const formstest::Case &c : kCases) {
    expect_answer_or_failure(c, [&](std::string *shown, bool *fired) {
      QuorvelDocument *doc = quorvel_parse_string(kDoc, std::strlen(kDoc), nullptr);
      if (doc == nullptr) return false;
      QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, c.expression);
      *fired = qvtest::alloc_failure_fired();
      bool evaluated = r != nullptr;
      if (evaluated) *shown = show(r);
      // A failure that struck only the test's own reading of the result
      // says nothing about the evaluation.
      if (!*fired && qvtest::alloc_failure_fired()) evaluated = false;
      quorvel_document_free(doc);
      return evaluated;
    });
  }
}

TEST(PredicateAllocFailure, TreeWalkerGivesTheAnswerOrFailsWithoutMessage) {
  for (const formstest::Case &c : kCases) {
    evaltest::TreePtr tree = evaltest::parse_expr(c.expression);
    ASSERT_NE(tree, nullptr);
    expect_answer_or_failure(c, [&](std::string *shown, bool *fired) {
      QuorvelDocument *doc = quorvel_parse_string(kDoc, std::strlen(kDoc), nullptr);
      if (doc == nullptr) return false;
      XPathEvalContext ctx{};
      bool evaluated = false;
      if (xpath_context_build(&ctx, doc, nullptr)) {
        QuorvelXPathResult *r = evaluate_expr(&ctx, tree.get());
        *fired = qvtest::alloc_failure_fired();
        evaluated = r != nullptr;
        // Running out of memory is the only failure these expressions can
        // meet, and it leaves no message of its own.
        if (evaluated) {
          *shown = show(r);
        } else {
          EXPECT_STREQ(ctx.message, "") << c.expression;
        }
        if (!*fired && qvtest::alloc_failure_fired()) evaluated = false;
      }
      xpath_context_cleanup(&ctx);
      quorvel_document_free(doc);
      return evaluated;
    });
  }
}

// Ordinary errors inside predicates fail the whole evaluation with their
// message, whichever item meets them.
TEST(PredicateErrors, FailTheEvaluationWithTheirMessage) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  struct Row {
    const char *expression;
  } rows[] = {
      {"//item[if (@id = 'a3') then $missing else true()]/name"},
      {"(//item)[if (@id = 'a3') then $missing else true()]"},
      {"('x')[$missing]"},
      {"//item[not(@id = 'a1' or $missing)]"},
      {"//item[name][some $n in name satisfies $missing]"},
  };
  for (const Row &row : rows) {
    evaltest::Evaluator e(doc.get());
    xptest::ResultPtr r = e.run(row.expression);
    EXPECT_EQ(r, nullptr) << row.expression;
    EXPECT_NE(std::strstr(e.ctx.message, "ariable"), nullptr) << row.expression << ": " << e.ctx.message;
    EXPECT_NE(std::strstr(e.ctx.message, "missing"), nullptr) << row.expression << ": " << e.ctx.message;
  }
}

}  // namespace
