// A copied case of the W3C XSLT test suite that must fail (a stylesheet and
// its source under one name in tests/data/xslt/suite_cases): where it fails,
// "compile " or "run ", and the code its error message begins with.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "compile_outcome.h"
#include "quorvel.h"
#include "xslt_fixture.h"

namespace xslttest {

// "compile CODE", "run CODE", "no error" or "no source".
inline std::string suite_error_outcome(const std::string &name) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  XsltPtr xslt(quorvel_xslt_parse_file((folder + name + ".xsl").c_str()));
  if (!xslt) return "compile " + last_error_code();
  int status = 0;
  DocumentPtr source(quorvel_parse_file((folder + name + ".xml").c_str(), &status));
  if (!source) return "no source";
  testing::internal::CaptureStderr();  // xsl:message lines
  char *result = quorvel_xslt_apply_string(xslt.get(), source.get());
  testing::internal::GetCapturedStderr();
  if (result == nullptr) return "run " + last_error_code();
  quorvel_free_string(result);
  return "no error";
}

}  // namespace xslttest
