// A member of a long array looked up by position, again and again: by
// calling the array, by array:get and by the lookup operator, each answer
// the member at that position and nothing else, and a position outside the
// array fails with FOAY0001 whichever way it is spelled.
#include <gtest/gtest.h>

#include <string>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;

// Maps, arrays and sequences as
// members, and a thousand numbers around them: long enough to be indexed.
const std::string kArray =
    "array:join(([map{'k': 'v'}, 'a b', (1, 2), [3, [4]], ()], array{(1 to 1000) ! (. * 3)}))";

std::string over(const char *body) { return "let $a := " + kArray + " return " + body; }

TEST(ArrayMemberLookup, PositionsAnswerTheirMember) {
  EvalDoc d("<r/>");
  const struct {
    const char *body;
    const char *expected;
  } cases[] = {
      {"string($a(1)?k)", "v"},
      {"string($a(2))", "a b"},
      {"string(count($a(3)))", "2"},
      {"string(count(array:get($a, 3)))", "2"},
      {"string($a(4)(2)(1))", "4"},
      {"string(array:get($a, 4)?2?1)", "4"},
      {"string(count($a(5)))", "0"},
      {"string($a(6))", "3"},
      {"string($a(1005))", "3000"},
      {"string(array:get($a, 1005))", "3000"},
      {"string($a?1005)", "3000"},
      {"string($a(xs:untypedAtomic('0600')))", "1785"},
      {"string(sum(for $i in 6 to 1005 return $a($i)))", "1501500"},
      {"string(sum(for $i in 6 to 1005 return array:get($a, $i)))", "1501500"},
      {"string(sum(for $i in 6 to 1005 return $a?($i)))", "1501500"},
      // A changed array answers its own members, not the earlier one's.
      {"string(array:put($a, 1005, 'x')(1005) || $a(1005))", "x3000"},
      {"string(array:remove($a, 6)(6))", "6"},
      {"string(array:size($a))", "1005"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(over(c.body).c_str()), c.expected) << c.body;
}

TEST(ArrayMemberLookup, OutsideTheArrayFails) {
  EvalDoc d("<r/>");
  const char *const bodies[] = {
      "$a(0)",   "$a(1006)",  "$a(-1)", "array:get($a, 1006)", "array:get($a, 0)", "$a?1006",
      "$a(xs:untypedAtomic('1006'))",   "$a(100000000000000000000)",
  };
  for (const char *body : bodies) {
    const std::string failure = d.failure(over(body).c_str());
    EXPECT_NE(failure, "<succeeded>") << body;
    EXPECT_NE(failure.find("FOAY0001"), std::string::npos) << body << ": " << failure;
  }
}

// Every allocation failing in turn, over an array still long enough for
// its index (a few hundred members).
TEST(ArrayMemberLookup, AllocationFailuresLoseNothing) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "let $a := array{1 to 400} return sum(for $i in 395 to 400 return $a($i))",
      "let $a := array{1 to 400} return array:get($a, 400)",
      "let $a := array{1 to 400} return $a?399",
  };
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
