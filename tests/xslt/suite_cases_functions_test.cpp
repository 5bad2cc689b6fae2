// Copies of cases of the W3C XSLT test suite about functions and
// xsl:evaluate that once failed: each folder entry is a stylesheet, its
// source document and the expected result.
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesFunctions, GiveTheExpectedResults) {
  const char *cases[] = {
      "format-number-046",  // a disagreement of imported decimal formats is settled by the importer
      "document-1001",      // doc('') reads the stylesheet module itself
      "accessor-036",       // document-uri() of doc('') and document('') is the module's URI
      "evaluate-018c",      // a with-params entry wins over an xsl:with-param child of the same name
      "evaluate-030",       // the base-uri attribute is the evaluated expression's static base URI
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
