// Copies of cases of the W3C XSLT test suite whose stylesheet misuses an
// instruction: each must fail with its code, at compile time or in the run
// (see suite_error_case.h).
#include <gtest/gtest.h>

#include <string>

#include "suite_error_case.h"

namespace {

struct ErrorCase {
  const char *name;
  const char *outcome;
};

TEST(SuiteCasesInstructionErrors, AreRaisedWithTheirCodes) {
  const ErrorCase cases[] = {
      {"merge-038", "run XTTE1020"},         // a merge key selecting several nodes for one merge input item
      {"sequence-2401b", "compile XTSE3185"},  // xsl:sequence with a select attribute and an element in its content
      {"number-1004", "run XTTE0990"},       // xsl:number in xsl:on-completion, where there is no context item
  };
  for (const ErrorCase &c : cases) EXPECT_EQ(xslttest::suite_error_outcome(c.name), c.outcome) << c.name;
}

}  // namespace
