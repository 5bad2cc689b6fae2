// Copies of cases of the W3C XSLT test suite about trees whose root is not
// a document node, and about the built-in rules, that once failed: each
// folder entry is a stylesheet, its source document and the expected
// result (Saxon-HE's).
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesParentless, GiveTheExpectedResults) {
  const char *cases[] = {
      "match-215",       // "//a" matches no element of a parentless tree; "a" and "*/a" do
      "next-match-033",  // xsl:next-match with no template left runs the mode's shallow-copy
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
