// A copied case of the W3C XSLT test suite (the stylesheet, its source and
// the expected result under one name in a folder) run by the library.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace xslttest {

// How the library's result of the case differs from the expected one (""
// when they agree), with the result itself when they do not.
inline std::string suite_case_differences(const std::string &folder, const std::string &name) {
  std::string actual = library_result(folder + name + ".xsl", folder + name + ".xml", folder);
  std::string error;
  auto want = normalised_markup(read_text_file(folder + name + ".out"), false);
  auto got = normalised_markup(actual, false, &error);
  if (want.empty()) return name + ": the expected result does not parse";
  std::string differences = markup_differences(want, got);
  return differences.empty() ? "" : name + ": " + differences + actual + error;
}

// The same for a case of tests/data/xslt/suite_cases.
inline std::string suite_case_differences(const std::string &name) {
  return suite_case_differences(std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/", name);
}

inline void expect_suite_case(const std::string &folder, const char *name) {
  EXPECT_EQ(suite_case_differences(folder, name), "");
}

}  // namespace xslttest
