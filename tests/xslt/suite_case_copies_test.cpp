// Copies of a few cases of the W3C XSLT test suite that once failed: each
// folder entry is a stylesheet, its source document and the expected result.
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"

namespace {

TEST(SuiteCaseCopies, GiveTheExpectedResults) {
  const char *cases[] = {
      "id-005",              // id() answers in document order
      "number-0601",         // a format token of four digits pads to four
      "attribute-set-1802",  // an attribute set sees the global, not the caller's local
      "mode-0901",           // two prefixes bound to one namespace name one mode
      "number-1501",         // level any counts the document node, prolog nodes and the attribute itself
      "number-4301",         // the default count pattern compares namespaces too
      "output-0115b",        // a character US-ASCII lacks inside a CDATA section stays that character
      "output-0130",         // an XHTML html root chooses the xhtml method and its meta element
      "use-when-0103",       // use-when reads system-property() in the static context
      "mode-1601",           // xsl:default-mode on a literal result element
      "next-match-021",      // each alternative of a union pattern is a rule of its own
      "for-each-group-003",  // groups sorted by their keys, with current-group() in the sort
      "for-each-group-043",  // composite keys compare decimals by value
      "number-2901",         // level any with nothing counted writes the format's prefix and suffix
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
