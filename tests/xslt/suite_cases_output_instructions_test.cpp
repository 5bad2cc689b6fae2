// Copies of suite cases on what instructions write: atomic values written
// by different instructions, value templates in backwards-compatible mode,
// the namespaces of aliased literal result elements, and sort keys.
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesOutputInstructions, GiveTheExpectedResults) {
  const char *cases[] = {
      "on-empty-010",  // xsl:on-empty values of successive iterations are joined by spaces
      "avt-1203",      // a value template in a 1.0 stylesheet takes the first item of a sequence
      "namespace-alias-1902",  // the xsl prefix bound to an alias's result namespace stays on the element
      "sort-010",              // order="{@order}" reads the attribute of the sorting instruction's context item
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
