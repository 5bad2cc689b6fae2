// Higher-order functions: function items looked up, inspected and applied
// over sequences, maps and arrays.
#include <gtest/gtest.h>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

// Three tests run XPath higher-order functions through one EvalDoc each. The first compares whole
// listings from items(), where a failed evaluation reads "<null: ...>" and so can't pass for the
// empty listing "". The second needs a failure wherever a callback or function argument fails, and
// the third repeats a few calls while allocations fail.
TEST(HigherOrderFunctions, ItemsTable) {
  EvalDoc d("<r><i>a</i><i>b</i></r>");
  // fold-left calls f(accumulator, item), so 0+1, 1+2, 3+3 lists as "N:6". fold-right starts at
  // the last item and calls f(item, accumulator): swapping the concat arguments builds 'c', 'cb',
  // 'cba'. Sorting by string-length leaves equal keys in input order, so 'a' stays before 'd'.
  // for-each-pair stops at the shorter sequence. The $missing callback over [] still gives size 0,
  // because with no member it is never called.
  const qvtest::ItemCase cases[] = {
      {"function-lookup('concat', 1)", ""},
      {"function-lookup('nosuch', 0)", ""},
      {"count(function-lookup('fn:concat', 3))", "untyped:1"},
      {"function-name(function-lookup('concat', 3))", "untyped:concat"},
      {"function-arity(function-lookup('concat', 3))", "untyped:3"},
      {"function-arity(function($a, $b) { $a })", "untyped:2"},
      {"function-arity(function() { 1 })", "untyped:0"},
      {"function-name(function($a) { $a })", ""},
      // The accumulator keeps its kind (a number used to come back as text).
      {"fold-left((1, 2, 3), 0, function($a, $b) { $a + $b })", "N:6"},
      {"fold-left((1, 2, 3), (), function($a, $x) { ($a, $x * 10) })", "N:10|N:20|N:30"},
      {"array:size(fold-left((1, 2), [], function($a, $x) { array:append($a, $x) }))", "untyped:2"},
      {"fold-left((), 'z', function($a, $b) { $a })", "untyped:z"},
      {"fold-left(('a', 'b', 'c'), '', function($a, $b) { concat($a, $b) })", "untyped:abc"},
      {"fold-right(('a', 'b', 'c'), '', function($a, $b) { concat($a, $b) })", "untyped:abc"},
      {"fold-right(('a', 'b', 'c'), '', function($a, $b) { concat($b, $a) })", "untyped:cba"},
      {"for-each((1, 2, 3), function($x) { $x * 10 })", "N:10|N:20|N:30"},
      {"filter(('a', 'bb', 'c'), function($x) { string-length($x) = 1 })", "s:a|s:c"},
      {"filter((1, 2), function($x) { number('NaN') })", ""},
      {"for-each-pair(('a', 'b', 'c'), ('x', 'y'), function($p, $q) { concat($p, $q) })", "s:ax|s:by"},
      {"sort(('b', 'a', 'c'))", "s:a|s:b|s:c"},
      {"sort(('10', '9'))", "s:10|s:9"},
      // The key function is the third argument; the second names a collation.
      {"sort(('bb', 'a', 'cc', 'd'), (), function($x) { string-length($x) })", "s:a|s:d|s:bb|s:cc"},
      {"sort((10, 9, 1.5, -2))", "N:-2|D:1.5|N:9|N:10"},
      {"apply(function($a, $b) { concat($a, $b) }, ['x', 'y'])", "untyped:xy"},
      {"apply(function() { 'none' }, [])", "untyped:none"},
      {"apply(concat#2, ['p', 'q'])", "untyped:pq"},
      {"map:for-each(map{'a':'1', 'b':'2'}, function($k, $v) { concat($k, '=', $v) })", "s:a=1|s:b=2"},
      // array:for-each and array:filter answer with an array, not its members.
      {"array:for-each(['x', 'y'], function($m) { upper-case($m) })?*", "s:X|s:Y"},
      {"array:size(array:for-each(['x', 'y'], function($m) { upper-case($m) }))", "untyped:2"},
      {"array:filter(['x', 'yy', 'z'], function($m) { string-length($m) = 1 })?*", "s:x|s:z"},
      {"array:size(array:filter(['x', 'yy', 'z'], function($m) { string-length($m) = 1 }))", "untyped:2"},
      {"array:fold-left(['a', 'b'], 'z', function($a, $m) { concat($a, $m) })", "untyped:zab"},
      {"array:fold-right(['a', 'b'], 'z', function($m, $a) { concat($a, $m) })", "untyped:zba"},
      {"array:size(array:for-each([], function($m) { $missing }))", "untyped:0"},
      // An empty array folds to the zero value.
      {"array:fold-left([], 0, function($a, $m) { $a })", "N:0"},
  };
  // Each row is checked even after one fails, and the streamed expression tells which row it was.
  for (const auto &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

// A function item whose call fails fails the higher-order function, with
// the call's message in place, instead of giving a shortened answer.
TEST(HigherOrderFunctions, FailedCallFailsTheCall) {
  EvalDoc d("<r/>");
  // $missing is bound nowhere, so reading it fails, which shows that the callback really ran and
  // that its failure was passed on. Each input therefore needs at least one item. In the first row
  // only item 2 fails, after item 1 has already given a value. The last three rows fail in the
  // function argument itself: an unbound variable, or an empty sequence where a function item is
  // needed.
  const char *const exprs[] = {
      "for-each((1, 2, 3), function($x) { if ($x = 2) then $missing else $x })",
      "filter((1, 2), function($x) { $missing })",
      "fold-left((1, 2), 0, function($a, $b) { $missing })",
      "fold-right((1, 2), 0, function($a, $b) { $missing })",
      "for-each-pair((1), (2), function($a, $b) { $missing })",
      "sort((2, 1), (), function($x) { $missing })",
      "array:sort([2, 1], (), function($x) { $missing })",
      "apply(function($a) { $missing }, ['x'])",
      "map:for-each(map{'a':1}, function($k, $v) { $missing })",
      "array:for-each(['x'], function($m) { $missing })",
      "array:filter(['x'], function($m) { $missing })",
      "array:fold-left(['x'], 0, function($a, $m) { $missing })",
      "for-each((1, 2), $missing)",
      "function-arity(())",
      "apply((), ['x'])",
  };
  // Only the fact of failure is compared, so the wording of a message can change without touching
  // this table.
  for (const char *expr : exprs) EXPECT_NE(d.failure(expr), "<succeeded>") << expr;
}

TEST(HigherOrderFunctions, AllocationFailuresLoseNothing) {
  EvalDoc d("<r/>");
  // This must stay a true array, as the helper deduces its length from the type. string#1 turns
  // the mixed items 3, 'x' and 2 into text keys that can be compared with each other.
  const char *const exprs[] = {
      "for-each((1, 2, 3), function($x) { $x * 10 })",
      "sort(('b', 'a', 'c'))",
      "sort((3, 'x', 2), (), string#1)",
      "fold-left((1, 2, 3), 0, function($a, $b) { $a + $b })",
      "array:filter(['x', 'yy', 'z'], function($m) { string-length($m) = 1 })",
  };
  // The helper takes its expected listing from a run without failures, so no answers are written
  // here. A null result is accepted; a result that outlived a failed allocation must list the same
  // items.
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
