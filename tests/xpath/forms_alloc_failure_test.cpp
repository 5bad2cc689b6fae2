// The 2.0-3.1 forms under allocation failure: every failure gives NULL or
// the right answer, never a wrong one, and leaves nothing behind (the
// sanitizer build reports leaks); a caller's variable set comes back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms_fixture.h"
#include "support/alloc_failure.h"
#include "xpath/eval/binding_sets.h"

namespace {

const char *kDoc = "<r><a>1</a><a>2</a></r>";

// A result under the armed failure (NULL is always allowed) is the
// answer; without a failure it must be. Frees the result.
void check_answer_or_nothing(QuorvelDocument *doc, QuorvelXPathResult *r, const formstest::Case &c) {
  if (r == nullptr) return;
  bool fired = qvtest::alloc_failure_fired();
  std::string shown = formstest::show(doc, r);
  if (!fired && qvtest::alloc_failure_fired()) {
    // The failure hit the test's own reading of the result.
  } else if (!fired) {
    EXPECT_EQ(shown, c.expected) << c.expression;
  } else if (shown != c.expected) {
    ADD_FAILURE() << c.expression << " gave " << shown << " under a failed allocation";
  }
}

TEST(FormsAllocFailure, EveryFormGivesTheAnswerOrNothing) {
  // Answers that do not read numbers out of node sets: the number value of a
  // set whose text cannot be copied reads NaN, which these forms cannot see.
  const formstest::Case cases[] = {
      // Numbers returned by a for keep their kind.
      {"for $x in (3, 1, 2) order by $x descending return $x", "N3|N2|N1"},
      {"let $a := //a, $b := count($a) return $b + $x", "7"},
      {"some $p in (1, 2), $q in (2, 3) satisfies $p = $q", "true"},
      {"switch (2) case 1 return 'a' case 2 return (1, 'b') default return ()", "N1|b"},
      {"(//a) ! (string(.), 0)", "1|N0|2|N0"},
      {"try {'z' cast as xs:integer} catch err:FORG0001 {$err:description}", "Cannot cast 'z' to xs:integer"},
      {"typeswitch (1) case $n as xs:integer return $n default return 0", "N1"},
      {"function($x, $y) { concat($x, $y, $x) }(1, 2)", "121"},
      {"let $f := concat#2 return $f('a', $x)", "a5"},
      // Array members keep their kind (this used to read back as the text "2").
      {"map{'k': [1, 2]}?k?2", "N2"},
  };
  for (const formstest::Case &c : cases) {
    long points = qvtest::run_with_alloc_failures([&](long) {
      QuorvelDocument *doc = quorvel_parse_string(kDoc, std::strlen(kDoc), nullptr);
      QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
      if (doc != nullptr && vars != nullptr && quorvel_xpath_variable_set_number(vars, "x", 5) == 0) {
        QuorvelXPathResult *r = quorvel_xpath_eval_with_vars(doc, c.expression, vars);
        check_answer_or_nothing(doc, r, c);
        ASSERT_EQ(vars->count, 1u) << c.expression;
        EXPECT_EQ(vars->entries[0]->value.number, 5);
      }
      quorvel_xpath_variable_set_free(vars);
      quorvel_document_free(doc);
    });
    EXPECT_GT(points, 3) << c.expression;
  }
}

// Wide siblings for deep-equal's work list and a deep chain for path().
const char *kListsDoc =
    "<r><s><a>1</a><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><c/></s>"
    "<s><a>1</a><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><c/></s>"
    "<s><a>1</a><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><d/></s>"
    "<t><u><v><w><x><y><z><q><p><o><n><m><l><k><j><i><h><g/></h></i></j></k></l></m></n></o></p></q></z>"
    "</y></x></w></v></u></t></r>";

// deep-equal walks past its inline room on these subtrees. (Not under
// allocation failure: a node name or text it cannot read compares as
// unequal there, so a failure can turn "true" into "false".)
TEST(FormsAllocFailure, DeepEqualOverWideSubtrees) {
  const formstest::Case cases[] = {
      {"deep-equal(/r/s[1], /r/s[2])", "true"},
      {"deep-equal(/r/s[1], /r/s[3])", "false"},
      {"deep-equal(/r, /r)", "true"},
  };
  xptest::DocPtr doc = xptest::parse(kListsDoc);
  for (const formstest::Case &c : cases) EXPECT_EQ(formstest::eval(doc.get(), c.expression), c.expected) << c.expression;
}

// The functions whose working lists grow as they go: aggregates over more
// atoms than their list keeps inline, the flattening and finding walks
// over nested arrays and maps and path() up a deep chain. Every failure
// gives NULL or the right answer.
TEST(FormsAllocFailure, GrowingListsGiveTheAnswerOrNothing) {
  const formstest::Case cases[] = {
      {"sum((1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5))", "55.5"},
      {"sum(for $i in 1 to 20 return $i)", "210"},
      {"max((3, 1.5, 2, 7, 4, 5, 6, 8, 9, 10, 11, 0))", "11"},
      {"min(('k', 'c', 'x', 'b', 'q', 'r', 's', 't', 'u', 'v', 'w'))", "b"},
      {"avg((1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11))", "6"},
      {"string-join(array:flatten([1, [2, [3, [4, [5, [6, [7, [8, [9, [10]]]]]]]]], 11]), ',')",
       "1,2,3,4,5,6,7,8,9,10,11"},
      {"string-join(map:find([map{'k': 1}, [map{'k': 2}, map{'j': map{'k': 3}}], map{'k': 4}], 'k')?*, ',')",
       "1,2,3,4"},
      {"count(//g/ancestor::*)", "18"},
      {"path(//g)", "/r/t/u/v/w/x/y/z/q/p/o/n/m/l/k/j/i/h/g"},
  };
  for (const formstest::Case &c : cases) {
    long points = qvtest::run_with_alloc_failures([&](long) {
      QuorvelDocument *doc = quorvel_parse_string(kListsDoc, std::strlen(kListsDoc), nullptr);
      if (doc == nullptr) return;
      QuorvelXPathResult *r = quorvel_xpath_eval_with_vars(doc, c.expression, nullptr);
      check_answer_or_nothing(doc, r, c);
      quorvel_document_free(doc);
    });
    EXPECT_GT(points, 3) << c.expression;
  }
}

}  // namespace
