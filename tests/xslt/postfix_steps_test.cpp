// Stylesheets whose paths end in a step that is a function call, a
// parenthesized expression, a variable, a literal or the context item,
// with predicates on that step (`key('k', $v)/f:x(.)[. ne '']`); the
// expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"

namespace {

TEST(PostfixSteps, PredicatesFilterEachStepResult) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/step_expressions/";
  const char *cases[] = {
      "postfix_steps",     // XSLT 3.0: calls, sequences, literals, arrays, maps, `.` and `..` as steps
      "postfix_steps_v2",  // XSLT 2.0: the same forms that 2.0 has
  };
  for (const char *name : cases) xslttest::expect_suite_case(folder, name);
}

}  // namespace
