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
        if (r != nullptr) {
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
        ASSERT_EQ(vars->count, 1u) << c.expression;
        EXPECT_EQ(vars->entries[0]->value.number, 5);
      }
      quorvel_xpath_variable_set_free(vars);
      quorvel_document_free(doc);
    });
    EXPECT_GT(points, 3) << c.expression;
  }
}

}  // namespace
