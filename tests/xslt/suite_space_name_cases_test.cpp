// Copies of W3C XSLT test suite cases about white space and computed names
// that once failed: a stylesheet, its source and the expected result each.
#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace {

TEST(SuiteSpaceNameCases, GiveTheExpectedResults) {
  const char *cases[] = {
      "strip-space-025",  // Q{}name in xsl:strip-space; a 3.0 mode without declaration copies text only
      "whitespace-028",   // white space around computed names and in attribute values of declarations
  };
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  for (const char *name : cases) {
    std::string actual = xslttest::library_result(folder + name + ".xsl", folder + name + ".xml", folder);
    std::string error;
    auto want = xslttest::normalised_markup(xslttest::read_text_file(folder + name + ".out"), false);
    auto got = xslttest::normalised_markup(actual, false, &error);
    ASSERT_FALSE(want.empty()) << name;
    EXPECT_EQ(xslttest::markup_differences(want, got), "") << name << ": " << actual << error;
  }
}

}  // namespace
