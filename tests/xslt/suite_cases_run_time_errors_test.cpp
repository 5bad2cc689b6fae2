// Copies of cases of the W3C XSLT test suite whose run must fail with a
// given dynamic error code (see suite_error_case.h).
#include <gtest/gtest.h>

#include <string>

#include "suite_error_case.h"

namespace {

struct RunError {
  const char *name;
  const char *code;
};

TEST(SuiteCasesRunTimeErrors, AreRaisedWithTheirCodes) {
  const RunError cases[] = {
      {"version-003", "XTMM9000"},   // xsl:message terminate="yes" under forwards-compatible processing
      {"message-0406", "XTMM9000"},  // an error-code that is no QName falls back to the default code
      {"type-0158", "XPTY0004"},     // resolve-QName() given no element
      {"maps-020", "XPTY0004"},      // a dynamic call on a string (the parameter set to a non-function)
      {"expression-4303", "FORG0001"},  // an element's text that is no number compared with a number
      {"math-0106", "FORG0001"},        // empty elements compared with a number
      {"predicate-056", "FORG0006"},    // a predicate whose value is a sequence of maps
  };
  for (const RunError &c : cases) EXPECT_EQ(xslttest::suite_error_outcome(c.name), std::string("run ") + c.code) << c.name;
}

}  // namespace
