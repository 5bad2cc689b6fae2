// Copies of cases of the W3C XSLT test suite about patterns and rule
// selection that once failed: each folder entry is a stylesheet, its
// source document and the expected result (Saxon-HE's).
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesPatterns, GiveTheExpectedResults) {
  const char *cases[] = {
      "match-051",  // $x and $y//YYY as patterns: a variable names no element to file the rule under
      "match-071",  // doc('...') as a pattern matches the document doc() gives in the run, above "/"
      "match-074",  // $v[@att1='a']: a variable with a predicate as a pattern
      "match-261",  // Q{uri}* is a wildcard of priority -0.25, whatever "/" its URI holds
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
