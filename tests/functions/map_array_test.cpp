// map: and array: functions through the public evaluation entry point.
#include <gtest/gtest.h>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

struct TextCase {
  const char *expr;
  const char *expected;
};

TEST(MapArrayFunctions, ValuesTable) {
  EvalDoc d("<r><v>7</v></r>");
  const TextCase cases[] = {
      {"map:get(map{'a':'1'}, 'b')", ""},
      {"map:get(map{'a':'1'}, 'a')", "1"},
      {"map:get('text', 'a')", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"map:get(map{'7':'seven'}, /r/v)", "seven"},
      // A key is present whatever its value (an empty text used to read as absent).
      {"map:contains(map:put(map{}, 'k', ''), 'k')", "true"},
      {"map:contains(map{'k': ()}, 'k')", "true"},
      {"map:contains(map:put(map{}, 'k', 'v'), 'k')", "true"},
      {"map:contains(map{'a':1}, 'z')", "false"},
      {"map:size(map{})", "0"},
      {"map:size(map{'a':1, 'b':2, 'c':3})", "3"},
      {"map:size('no map')", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"array:size(['x', 'y'])", "2"},
      {"array:size([[1, 2], [3]])", "2"},
      {"array:get(array:remove(['a', 'b', 'c'], 2), 2)", "c"},
      {"array:get(array:remove(['a', 'b', 'c'], 2), 1)", "a"},
      {"array:size(array:remove(['a', 'b', 'c'], 2))", "2"},
      {"array:get(['a', 'b'], 1.9)", "a"},
      {"array:get(array:put(['a', 'b'], 1, 'x'), 1)", "x"},
      // A map function takes one map, an array function one array.
      {"array:size(array:append('text', 'x'))", "<null: XPTY0004: the argument must be a single array(*)>"},
      {"array:get(array:append('text', 'x'), 1)", "<null: XPTY0004: the argument must be a single array(*)>"},
      {"array:size(array:append(map{1: 'a'}, 'x'))", "<null: XPTY0004: the argument must be a single array(*)>"},
      {"map:size([1, 2])", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"array:get(array:append(['a'], 'b'), 2)", "b"},
      {"map:get(map:put(map{'a':'1', 'b':'2'}, 'a', 'new'), 'a')", "new"},
      // A key met again keeps its first value unless the options say otherwise.
      {"map:get(map:merge((map{'a':1, 'b':2}, map{'a':3})), 'a')", "1"},
      {"map:get(map:merge((map{'a':1, 'b':2}, map{'a':3}), map{'duplicates':'use-last'}), 'a')", "3"},
      {"map:get(map:merge((map{'a':1, 'b':2}, map{'a':3}), map{'duplicates':'use-any'}), 'a')", "1"},
      {"string-join(map:merge((map{'a':(1, 2)}, map{'a':3}), map{'duplicates':'combine'})?a, ' ')", "1 2 3"},
      {"string-join(map:entry('k', (4, 5))?k, ' ')", "4 5"},
      {"map:size(map:merge((), map{'duplicates':'reject'}))", "0"},
      {"map:size(map:remove((map{'a':1, 'b':2}, map{'a':3}), 'a'))", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"map:get(map:put(map{}, 'k', true()), 'k')", "true"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(MapArrayFunctions, KeysKeepStoredOrder) {
  EvalDoc d("<r/>");
  const qvtest::ItemCase cases[] = {
      {"map:keys(map:merge((map{'a':1, 'b':2}, map{'a':3})))", "s:a|s:b"},
      {"map:keys(map:put(map{'a':1, 'b':2}, 'a', 9))", "s:a|s:b"},
      {"map:keys(map:put(map{'a':1, 'b':2}, 'c', 9))", "s:a|s:b|s:c"},
      // A sequence of maps, an array or an atomic value is no map(*).
      {"map:keys(map:put((map{'a':1}, map{'a':2}), 'z', 1))", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"map:keys(array:remove(['a', 'b', 'c'], 1))", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"map:keys(array:put(['a', 'b'], 2, 'x'))", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"map:keys('no map')", "<null: XPTY0004: the argument must be a single map(*)>"},
      {"map:keys(map{})", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

// A position outside 1 to the array's size fails with FOAY0001, for the
// functions and the lookup operator alike; so do the out-of-range positions
// that used to read as absent members or grow the array.
TEST(MapArrayFunctions, PositionsOutsideTheArrayFail) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "array:get(['a', 'b'], 3)",
      "array:get(['a', 'b'], 0)",
      "array:get(['a', 'b'], number('NaN'))",
      "array:get([], 1)",
      "array:put(['a', 'b'], 5, 'x')",
      "array:put([], 1, 'x')",
      "array:remove(['a', 'b'], 9)",
      "['a', 'b']?3",
      "['a', 'b'](3)",
  };
  for (const char *expr : exprs) EXPECT_NE(d.failure(expr).find("FOAY0001"), std::string::npos) << expr;
  // In range, an empty member is still a member.
  EXPECT_EQ(d.str("count(array:get([(), 'b'], 1))"), "0");
  EXPECT_EQ(d.str("array:get(array:put(['a', 'b'], 2, 'x'), 2)"), "x");
}

// Maps and arrays are told apart: an array is no map(*) and a map keyed 1
// to n is no array; each keeps its JSON form.
TEST(MapArrayFunctions, ArraysAndMapsStayApart) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"[] instance of array(*)", "true"},
      {"[] instance of map(*)", "false"},
      {"map{} instance of array(*)", "false"},
      {"map{1: 'x'} instance of array(*)", "false"},
      {"[1] instance of function(*)", "true"},
      {"deep-equal([1], map{1: 1})", "false"},
      {"serialize([], map{'method': 'json'})", "[]"},
      {"serialize(map{}, map{'method': 'json'})", "{}"},
      {"serialize([[], map{}, [map{}]], map{'method': 'json'})", "[[],{},[{}]]"},
      {"serialize(map{'1': 'x', '2': 'y'}, map{'method': 'json'})", "{\"1\":\"x\",\"2\":\"y\"}"},
      {"serialize(parse-json('[1, [], {}, {\"1\": 2}]'), map{'method': 'json'})", "[1,[],{},{\"1\":2}]"},
      {"serialize(array:remove([1, 2, 3], 2), map{'method': 'json'})", "[1,3]"},
      {"serialize(array:append([], 1), map{'method': 'json'})", "[1]"},
      {"serialize(array:put([1, 2], 1, 0), map{'method': 'json'})", "[0,2]"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// An argument whose evaluation fails fails the call, instead of reading as
// an empty key, an empty map or position 1.
TEST(MapArrayFunctions, FailedArgumentFailsTheCall) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "map:get(map{'a':'1'}, $missing)",
      "map:get($missing, 'a')",
      "map:size($missing)",
      "map:keys($missing)",
      "map:contains(map{'a':'1'}, $missing)",
      "map:put(map{}, 'k', $missing)",
      "map:put(map{}, $missing, 'v')",
      "map:put($missing, 'k', 'v')",
      "map:remove(map{'a':1}, $missing)",
      "map:merge($missing)",
      "array:size($missing)",
      "array:get(['a'], $missing)",
      "array:append(['a'], $missing)",
      "array:put(['a'], $missing, 'x')",
      "array:remove(['a'], $missing)",
  };
  for (const char *expr : exprs) EXPECT_NE(d.failure(expr), "<succeeded>") << expr;
}

TEST(MapArrayFunctions, AllocationFailuresLoseNothing) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "map:keys(map:merge((map{'a':1, 'b':2}, map{'a':3})))",
      "map:remove(map{'a':1, 'b':2}, 'a')",
      "array:remove(['a', 'b', 'c'], 2)",
      "array:put(['a', 'b'], 2, 'x')",
      "array:append(['a'], 'b')",
      "map:get(map{'a':'1'}, 'a')",
  };
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
