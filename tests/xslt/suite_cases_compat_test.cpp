// Copies of cases of the W3C XSLT test suite written for XSLT 1.0 behaviour
// that a 2.0 or 3.0 processor keeps: each folder entry is a stylesheet, its
// source document and the expected result (or the error it must raise).
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesCompat, GiveTheExpectedResults) {
  const char *cases[] = {
      "sort-034",        // apply-templates without select sorts the text and element children
      "namespace-2614",  // xsl:namespace takes the prefix of an excluded name, which moves aside
      "namespace-3308",  // a generated attribute prefix is nsN from 0
      "sequence-0119",   // xsl:version="1.0" makes xsl:value-of write the first item only
      "node-1601",       // namespace::node() gives every namespace node in scope
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

TEST(SuiteCasesCompat, AreRefusedWithTheirCodes) {
  // An attribute value template naming a function through an undeclared prefix.
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file((folder + "namespace-6202.xsl").c_str()));
  EXPECT_EQ(xslt, nullptr);
  std::string error = quorvel_last_error() ? quorvel_last_error() : "";
  EXPECT_EQ(error.rfind("XPST0081: ", 0), 0u) << error;
}

}  // namespace
