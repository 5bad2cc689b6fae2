// The check of one row of a stylesheet table: an expected error code, or
// the text the serialized result holds, which must parse again
// (namespace-aware) with libxml2.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"

namespace xslttest {

// An XSLT or XPath error code ("XTTE0570", "XPTY0004").
inline bool is_error_code(const std::string &text) {
  return text.size() == 8 && text[0] >= 'A' && text[0] <= 'Z' && text[4] >= '0' && text[4] <= '9';
}

// `result` is library_result's text; `expected` an error code the failed
// compile or run names, else text the result holds; `what` is shown on a
// mismatch.
inline void expect_case_result(const std::string &result, const std::string &expected, const std::string &what) {
  if (is_error_code(expected)) {
    EXPECT_EQ(result.rfind("<n", 0), 0u) << what << "\n got: " << result;
    EXPECT_NE(result.find(expected), std::string::npos) << what << "\n got: " << result;
    return;
  }
  EXPECT_NE(result.find(expected), std::string::npos) << what << "\n got: " << result;
#ifdef QUORVEL_HAVE_LIBXML2
  std::string error;
  EXPECT_FALSE(normalised_markup(result, false, &error).empty()) << result << "\n" << error;
#endif
}

}  // namespace xslttest
