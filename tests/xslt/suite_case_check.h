// A copied case of the W3C XSLT test suite (tests/data/xslt/suite_cases:
// the stylesheet, its source and the expected result) run by the library.
#pragma once

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace xslttest {

// How the library's result of the case differs from the expected one (""
// when they agree), with the result itself when they do not.
inline std::string suite_case_differences(const std::string &name) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  std::string actual = library_result(folder + name + ".xsl", folder + name + ".xml", folder);
  std::string error;
  auto want = normalised_markup(read_text_file(folder + name + ".out"), false);
  auto got = normalised_markup(actual, false, &error);
  if (want.empty()) return name + ": the expected result does not parse";
  std::string differences = markup_differences(want, got);
  return differences.empty() ? "" : name + ": " + differences + actual + error;
}

}  // namespace xslttest
