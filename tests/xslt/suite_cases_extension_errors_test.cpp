// Copies of cases of the W3C XSLT test suite whose run must fail with a
// dynamic error of an extension function call or of a dynamically evaluated
// expression (see suite_error_case.h).
#include <gtest/gtest.h>

#include <string>

#include "suite_error_case.h"

namespace {

struct RunError {
  const char *name;
  const char *code;
};

TEST(SuiteCasesExtensionErrors, AreRaisedWithTheirCodes) {
  const RunError cases[] = {
      {"extension-functions-0201", "XTDE1420"},  // EXSLT math:constant with its two arguments swapped
      {"system-property-022", "XTDE3160"},       // system-property() called in an xsl:evaluate target expression
  };
  for (const RunError &c : cases) EXPECT_EQ(xslttest::suite_error_outcome(c.name), std::string("run ") + c.code) << c.name;
}

}  // namespace
