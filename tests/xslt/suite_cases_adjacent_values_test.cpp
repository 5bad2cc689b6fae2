// Copies of suite cases on how values become text: atomic values written
// by different instructions, and value templates in backwards-compatible
// mode.
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesAdjacentValues, GiveTheExpectedResults) {
  const char *cases[] = {
      "on-empty-010",  // xsl:on-empty values of successive iterations are joined by spaces
      "avt-1203",      // a value template in a 1.0 stylesheet takes the first item of a sequence
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
