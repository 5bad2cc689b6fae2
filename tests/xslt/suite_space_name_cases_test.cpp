// Copies of W3C XSLT test suite cases about white space and computed names
// that once failed: a stylesheet, its source and the expected result each.
#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "suite_case_check.h"

namespace {

TEST(SuiteSpaceNameCases, GiveTheExpectedResults) {
  const char *cases[] = {
      "strip-space-025",  // Q{}name in xsl:strip-space; a 3.0 mode without declaration copies text only
      "whitespace-028",   // white space around computed names and in attribute values of declarations
  };
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  for (const char *name : cases) xslttest::expect_suite_case(folder, name);
}

}  // namespace
