// Copies of cases of the W3C XSLT test suite on output and constructed
// nodes: character maps and normalization-form in the serializer, XPath
// comments in attribute value templates, snapshot(), literal result
// elements that carry xmlns="", an empty xsl:value-of, and the text of
// element items of a sequence.
#include <gtest/gtest.h>

#include "suite_case_check.h"

namespace {

TEST(SuiteCasesOutput, GiveTheExpectedResults) {
  const char *cases[] = {
      "character-map-011",  // xmlns="" on a literal element without inherited default namespace declares nothing
      "character-map-023",  // a character written escaped is not mapped; one in an attribute value is
      "character-map-028",  // the string of a mapped character escapes NFD normalization
      "output-0146",        // normalization-form NFC composes the result's text
      "avt-1202",           // a comment inside an attribute value template holds a brace
      "avt-2102",           // braces inside comments, and templates of comments alone
      "snapshot-0108",      // a snapshot keeps its ancestors, their namespaces, and no other node
      "construct-node-034", // an empty xsl:value-of makes a zero-length text node
      "element-0304",       // an element item of a sequence holds its adjacent text joined
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
}

}  // namespace
