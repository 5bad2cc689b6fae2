// Copies of cases of the W3C XSLT test suite that must fail with a dynamic
// error of an extension function call, of a dynamically evaluated
// expression, of a collation or of an accumulator (see suite_error_case.h),
// and the accumulator case that must not.
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"
#include "suite_error_case.h"

namespace {

struct Failure {
  const char *name;
  const char *outcome;  // where it fails and the code
};

TEST(SuiteCasesExtensionErrors, AreRaisedWithTheirCodes) {
  const Failure cases[] = {
      {"extension-functions-0201", "run XTDE1420"},  // EXSLT math:constant with its two arguments swapped
      {"system-property-022", "run XTDE3160"},       // system-property() called in an xsl:evaluate target expression
      // A default collation of UCA strength=secondary refusing fallback:
      // expressions compare by code point, so it cannot be applied.
      {"collations-1006", "compile FOCH0002"},
      // A copy keeping accumulator values from a source tree to which no
      // accumulator applies (the unnamed mode names none).
      {"copy-3002", "run XTDE3362"},
  };
  for (const Failure &c : cases) EXPECT_EQ(xslttest::suite_error_outcome(c.name), c.outcome) << c.name;
}

// copy-3002 with the unnamed mode naming the accumulator: the copy reads
// the values of its original.
TEST(SuiteCasesExtensionErrors, CopyKeepsTheOriginalsAccumulatorValues) {
  EXPECT_EQ(xslttest::suite_case_differences("copy-3003"), "");
}

}  // namespace
