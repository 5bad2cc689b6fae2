// Cases of the W3C XSLT test suite on instructions that once failed
// (copied into tests/data/xslt/suite_cases), and modules of other kinds
// reached through xsl:include and xsl:import.
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesInstructions, GiveTheExpectedResults) {
  const char *cases[] = {
      "sort-051",         // a sort key given by content: its typed value (numbers) orders the items
      "accumulator-082",  // an accumulator rule's content, an xsl:iterate reading $value, makes the new value
      // a source parsed without its external parsed entities: the transform
      // reads them (an element, and text with a character outside ASCII)
      "copy-1301", "copy-1401",
      "sort-018",  // lang with case-order: the cases ordered as asked
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

TEST(ModuleInclusion, SimplifiedModulesAndExcludedModules) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/module_inclusion/";
  const char *cases[] = {
      "include_simplified",  // an included simplified module is its rule for "/"; use-when="false()" on a module's root leaves it out
      "import_simplified",   // an imported simplified module's rule has the lower precedence
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(folder, name), "");
}

}  // namespace
