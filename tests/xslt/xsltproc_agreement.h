// One row of a table run through xsltproc and through the library with the
// same files, the two results compared as parsed XML markup.
#pragma once

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace xslttest {

// "" when both give the same markup; otherwise what differs, with both
// results, or why a result could not be compared.
inline std::string xsltproc_disagreement(const std::string &stylesheet, const std::string &document,
                                         const std::string &directory) {
  std::string expected = xsltproc_result(stylesheet, document, directory);
  std::string actual = library_result(stylesheet, document, directory);
  if (expected.empty()) return "xsltproc refused the row";
  std::string error;
  auto want = normalised_markup(expected, false);
  auto got = normalised_markup(actual, false, &error);
  if (got.empty()) return "the library's result does not parse: " + error + "\nlibrary:  " + actual;
  std::string differences = markup_differences(want, got);
  if (differences.empty()) return "";
  return differences + "\nxsltproc: " + expected + "\nlibrary:  " + actual;
}

}  // namespace xslttest
