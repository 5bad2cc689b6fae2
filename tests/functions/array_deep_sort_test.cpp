// array:flatten, array:sort, array:for-each-pair and map:find through the
// public evaluation entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// In the tables of results, expected is the whole string value. In the table of failures it is
// just the error code, looked for inside the message.
struct TextCase {
  const char *expr;
  const char *expected;
};

// Flattening opens arrays inside arrays and inside sequence members, and an empty array adds
// nothing, but it stops at maps and keeps nodes as the same nodes, which the "is" row checks.
// map:find searches the values of maps as well as the members of arrays, and returns an array with
// one member for each match.
TEST(ArrayDeep, FlattenAndFindTable) {
  EvalDoc d("<r><v>7</v></r>");
  // The size of 3 comes from the matches 1, (2, 3) and 4. The pair stays a single member, as the
  // count of 2 for member 2 confirms.
  const TextCase cases[] = {
      {"string-join(array:flatten([1, [2, [3, 4]], (5, [6])]), ',')", "1,2,3,4,5,6"},
      {"string-join(array:flatten(([1, (2, [3])], 4)), ',')", "1,2,3,4"},
      {"count(array:flatten([(1, 2), [], [[3]]]))", "3"},
      {"count(array:flatten(()))", "0"},
      {"string-join(array:flatten((1, 'a')), ',')", "1,a"},
      {"array:flatten([/r/v]) is /r/v", "true"},
      {"map:get(array:flatten([[map{'k': 1}]]), 'k')", "1"},
      {"string-join(map:find(map{'a': 1, 'b': map{'a': 2}}, 'a')?*, ',')", "1,2"},
      {"array:size(map:find((map{'a': 1}, [map{'a': (2, 3)}, map{'b': map{'a': 4}}]), 'a'))", "3"},
      {"count(map:find((map{'a': 1}, [map{'a': (2, 3)}]), 'a')(2))", "2"},
      {"array:size(map:find([1, 'x'], 'a'))", "0"},
      {"array:size(map:find((), 'a'))", "0"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Untyped nodes sort as strings, so the elements 10 and 9 stay in that order, while the numbers 10
// and 9 swap.
TEST(ArrayDeep, SortOrdersByAtomizedMembers) {
  EvalDoc d("<r><n>10</n><n>9</n></r>");
  // A sequence that is a prefix of another comes first, so 1 precedes (1, 5). The empty member
  // leaves no trace in the joined text, hence the extra row that counts 4 members. With a key
  // function the keys decide the order but the members themselves come back: abs#1 sorts by 1, 2,
  // 3 and yields -1, 2, -3.
  const TextCase cases[] = {
      {"string-join(array:sort([3, 1, 2])?*, ',')", "1,2,3"},
      // Numbers as numbers, strings (and untyped nodes) by code point.
      {"string-join(array:sort([10, 9, 1.5, 1e0])?*, ',')", "1,1.5,9,10"},
      {"string-join(array:sort(['b', 'a', 'C'])?*, ',')", "C,a,b"},
      {"string-join(array:sort(['10', '9', '2'])?*, ',')", "10,2,9"},
      {"string-join(array:sort([/r/n[1], /r/n[2]])?*, ',')", "10,9"},
      {"string-join(array:sort([true(), false()])?*, ',')", "false,true"},
      // Sequences item by item; the empty sequence and NaN first.
      {"string-join(array:sort([(2, 1), (1, 5), 1, (), number('NaN')])?*, ',')", "NaN,1,1,5,2,1"},
      {"array:size(array:sort([(2, 1), (1, 5), 1, ()]))", "4"},
      // Stable: equal keys keep their order.
      {"string-join(array:sort(['b1', 'a', 'b2'], (), substring(?, 1, 1))?*, ',')", "a,b1,b2"},
      {"string-join(array:sort([-1, 2, -3], (), abs#1)?*, ',')", "-1,2,-3"},
      {"string-join(array:sort([3, 1], 'http://www.w3.org/2005/xpath-functions/collation/codepoint')?*, ',')",
       "1,3"},
      {"array:size(array:sort([]))", "0"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  // Members of types that cannot be compared make the sort fail instead of falling into some
  // arbitrary order.
  const TextCase failures[] = {
      {"array:sort([1, 'a'])", "XPTY0004"},
      {"array:sort([true(), 1])", "XPTY0004"},
      {"array:sort(['b', 'a'], 'http://example.com/no-such-collation')", "FOCH0002"},
  };
  for (const TextCase &c : failures) EXPECT_NE(d.failure(c.expr).find(c.expected), std::string::npos) << c.expr;
}

TEST(ArrayDeep, SortMatchesTheStandardLibraryOnGeneratedNumbers) {
  EvalDoc d("<r/>");
  // Pseudo-random integers from a fixed linear congruential sequence,
  // negative and positive, with repeats and of varying lengths.
  unsigned seed = 12345;
  std::vector<int> values;
  std::string members;
  for (int i = 0; i < 200; ++i) {
    // Unsigned arithmetic wraps around by definition, so the sequence is the same on each run.
    seed = seed * 1103515245u + 12345u;
    // The higher bits are mapped to -1000 through 1000. The first step gives 54236 after the
    // shift, 209 as the remainder by 2001, and so the value -791.
    values.push_back(static_cast<int>((seed >> 16) % 2001) - 1000);
    if (i) members += ", ";
    members += std::to_string(values.back());
  }
  // The member list has already been written out in generated order. Sorting any earlier would
  // hand array:sort an input that is already in order.
  std::sort(values.begin(), values.end());
  std::string expected;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) expected += ',';
    expected += std::to_string(values[i]);
  }
  std::string expr = "string-join(array:sort([" + members + "])?*, ',')";
  EXPECT_EQ(d.str(expr.c_str()), expected);
}

// Pairing stops at the shorter array, so 3 has no partner and the answer is 1 + 4 and 2 + 5. A
// function that returns two items still makes one member, which is why the size is 2 and member 2
// holds 2 items.
TEST(ArrayDeep, ForEachPairBuildsAnArray) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"string-join(array:for-each-pair([1, 2, 3], [4, 5], function($a, $b) { $a + $b })?*, ',')", "5,7"},
      {"array:size(array:for-each-pair([1, 2], ['a', 'b', 'c'], function($x, $y) { ($x, $y) }))", "2"},
      {"count(array:for-each-pair([1, 2], ['a', 'b'], function($x, $y) { ($x, $y) })(2))", "2"},
      {"array:size(array:for-each-pair([], [1], function($x, $y) { $x }))", "0"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

}  // namespace

namespace {

// The string#1 key lets 3, 'x' and 2 be sorted together; without it, mixing numbers and strings
// would raise XPTY0004.
TEST(ArrayDeep, SurviveAllocationFailures) {
  qvtest::EvalDoc d("<r/>");
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"string-join(array:flatten([1, [2, [3]], (4, [5])]), ',')", "1,2,3,4,5"},
      {"string-join(array:sort([3, 'x', 2], (), string#1)?*, ',')", "2,3,x"},
      {"string-join(map:find([map{'a': 1}, map{'b': map{'a': 2}}], 'a')?*, ',')", "1,2"},
      {"string-join(array:for-each-pair([1, 2], [3, 4], function($a, $b) { $a * $b })?*, ',')", "3,8"},
  };
  for (const auto &c : cases) qvtest::check_eval_under_alloc_failures(d, c.expr, c.expected);
}

}  // namespace
