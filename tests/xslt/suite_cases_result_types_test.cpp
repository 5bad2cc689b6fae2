// Copies of cases of the W3C XSLT test suite about declared result types
// and the values they check that once failed: each folder entry is a
// stylesheet, its source document and the expected result.
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesResultTypes, GiveTheExpectedResults) {
  const char *cases[] = {
      "as-0702",      // an untyped 5.4321E-1001 cast to xs:double underflows to 0, not to INF
      "as-1303",      // document-node(element(a)) checks the document's element, item by item
      "choose-0103",  // a template declared xs:boolean writes each rule's value apart: "true false"
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
