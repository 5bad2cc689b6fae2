// Copies of cases of the W3C XSLT test suite about keys that once failed:
// each folder entry is a stylesheet, its source document and the expected
// result (Saxon-HE's).
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesKeys, GiveTheExpectedResults) {
  const char *cases[] = {
      "key-069",  // xs:dateTime key values meet across timezones
      "key-070",  // NaN as a key value is equal to nothing
      "key-073",  // a key's values made by its content, beside a key of the same name with use
      "key-082",  // a key's content applies templates that return integers
      "key-087",  // namespace nodes are keyed
      "key-088",  // one key holding booleans, integers, untyped values and strings, each found by its own type
      "key-093",  // a composite key looked up with a sequence under a subtree
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
