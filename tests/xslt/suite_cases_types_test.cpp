// Copies of cases of the W3C XSLT test suite about types and variable
// names that once failed: each folder entry is a stylesheet, its source
// document and the expected result.
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesTypes, GiveTheExpectedResults) {
  const char *cases[] = {
      "variable-0119",                 // EQName variable and parameter names, one read in a value template
      "call-template-0703",            // parameters named by EQNames and by prefixes of one namespace match
      "as-0801b",                      // a variable declared xs:anyURI* keeps its items' type
      "sequence-1901",                 // xs:anyURI items in a sequence stay xs:anyURI
      "type-0118",                     // type names under the prefix xsd bound to the XML Schema namespace
      "xpath-default-namespace-0401",  // unprefixed type names in use-when under xpath-default-namespace
      "as-1202",                       // element(my:item1) compares the element's namespace, not its prefix
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
