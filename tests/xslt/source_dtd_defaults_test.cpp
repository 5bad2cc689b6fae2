// Sources whose DTD gives attributes and namespace declarations by default:
// a transform sees them as Saxon-HE does. The cases are in
// tests/data/xslt/dtd_defaults (stylesheet, source, Saxon-HE's result).
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"

namespace {

TEST(SourceDtdDefaults, DefaultedNamespacesBindPrefixes) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/dtd_defaults/";
  const char *cases[] = {
      "defaulted_namespace",  // declarations defaulted on the element and on an ancestor, one overridden
  };
  for (const char *name : cases) xslttest::expect_suite_case(folder, name);
}

}  // namespace
