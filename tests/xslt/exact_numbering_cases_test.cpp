// xsl:number on values beyond the doubles, and with from patterns that
// match no node above or before the numbered one, as cases in the suite's form (tests/data/xslt/exact_numbering:
// stylesheet, source and expected result under one name).
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"

namespace {

TEST(ExactNumbering, SuiteStyleCases) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/exact_numbering/";
  const char *cases[] = {
      "number-value-digits",    // integers and decimals past 2^53 and 2^64 keep their digits, formatted and grouped
      "number-from-version1",   // a from pattern that matches nothing above or before: counted as libxslt does
      "number-from-version3",   // the same from 2.0 on: level single numbers nothing outside a from match
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(folder, name), "");
}

}  // namespace
