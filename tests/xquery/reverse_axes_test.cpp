// Queries that walk the reverse axes: path results come in document order,
// positions in a step's predicates count from the nearest node, and a for
// clause over such a path visits the nodes in document order.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

constexpr char kDoc[] = "<r n='r'><a n='a'><b n='b'/><c n='c'><d n='d'/></c></a><e n='e'><f n='f'/></e></r>";

TEST(XQueryReverseAxes, PathsAndForClausesFollowDocumentOrder) {
  auto doc = xqtest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  struct Case {
    const char *query;
    const char *expected;
  };
  const Case cases[] = {
      {"//d/ancestor::*/@n", "[r|a|c]"},
      {"//d/ancestor::*[1]/@n", "[c]"},
      {"//d/ancestor-or-self::*[1]/@n", "[d]"},
      {"//d/ancestor-or-self::*[last()]/@n", "[r]"},
      {"//f/preceding::*/@n", "[a|b|c|d]"},
      {"//f/preceding::*[1]/@n", "[d]"},
      {"//e/preceding-sibling::*[last()]/@n", "[a]"},
      {"(//d | //f)/ancestor::*/@n", "[r|a|c|e]"},
      {"for $x in //d/ancestor::* return string($x/@n)", "[r|a|c]"},
      {"for $x at $i in //f/preceding::* return concat($i, $x/@n)", "[1a|2b|3c|4d]"},
      {"for $x in //f return string($x/preceding::*[2]/@n)", "string:c"},
  };
  // Twice each: the second run finds the expressions in the cache.
  for (int round = 1; round <= 2; ++round)
    for (const Case &c : cases) EXPECT_EQ(xqtest::run(doc.get(), c.query), c.expected) << c.query << ", run " << round;
}

}  // namespace
