// Arrays holding sequences and the lookup operator of XPath 3.1 through the
// public entry: `?*`, `?(keys)`, the unary lookup in a predicate, maps and
// arrays called as functions of their keys; the simple map on atomic values.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "public_render.h"
#include "xpath_fixture.h"

namespace {

using xptest::DocPtr;
using xptest::ResultPtr;

std::string render(QuorvelDocument *doc, QuorvelXPathResult *raw) { return xptest::render_items(doc, raw); }

TEST(XPath31Lookups, ArraysOfSequencesAndKeys) {
  struct Case {
    const char *expression;
    const char *expected;
  };
  const Case cases[] = {
      {"count([(1, 2), (), (3, 4, 5)]?*)", "5"},
      {"let $a := [(1, 2), (), (3, 4, 5)] return count($a(2))", "0"},
      {"let $a := [(1, 2), (), (3, 4, 5)] return $a(3)", "3 4 5"},
      {"array:size([(1, 2), (), (3, 4, 5)])", "3"},
      {"[1, 2]?*", "1 2"},
      {"[1, 2]?(2)", "2"},
      {"[5, 6](2)", "6"},
      {"[5, 6](3)", "error: FOAY0001: Array index 3 out of bounds (1 to 2)"},
      {"([1, 2], [3])?1", "1 3"},
      {"count([[1, 2], [3]]?*)", "2"},
      {"map{'a': 1, 'b': 2}?*", "1 2"},
      {"map{'a': 1, 'b': 2}?('b', 'a')", "2 1"},
      {"map{'a': 1}('a')", "1"},
      {"count(map{'a': 1}('b'))", "0"},
      {"(map{'a': 1}, map{'a': 2})[?a = 2]?a", "2"},
      {"let $m := map{1: 'x'} return $m(1)", "x"},
      // Lookups by key in maps whose values nest maps, arrays and
      // sequences, with keys that begin other keys, typed keys, and many
      // entries.
      {"map{'ab': 1, 'a': 2, 'abc': 3}('a')", "2"},
      {"map{'ab': 1, 'a': 2}('abc')", ""},
      {"map{'k': map{'a': [1, (2, 3)]}, 'a': 9}('k')?a?*", "1 2 3"},
      {"map{'k': (4, 5), 'j': ()}('k')", "4 5"},
      {"count(map{'k': (4, 5), 'j': ()}('j'))", "0"},
      {"map{1: 'int', 'b': 'str'}(1)", "int"},
      {"map{1: 'int', 'b': 'str'}('b')", "str"},
      {"map{xs:date('2020-01-02'): 'd'}(xs:date('2020-01-02'))", "d"},
      {"let $m := map:merge(for $i in 1 to 3000 return map{'k' || $i: $i * 2}) "
       "return sum(for $i in (1, 1500, 3000) return $m('k' || $i))", "9002"},
      {"let $m := map:merge(for $i in 1 to 3000 return map{'k' || $i: $i * 2}) return count($m('k3001'))", "0"},
      // The array: module on members that are sequences.
      {"array:head([(1, 2), 3])", "1 2"},
      {"array:head([])", "error: FOAY0001: array:head of an empty array"},
      {"array:tail([1, 2, 3])?*", "2 3"},
      {"array:reverse([1, (2, 3)])?*", "2 3 1"},
      {"array:size(array:reverse([1, (2, 3)]))", "2"},
      {"array:subarray([1, 2, 3], 2)?*", "2 3"},
      {"array:subarray([1, 2, 3], 2, 1)?*", "2"},
      {"array:subarray([1, 2, 3], 5)", "error: FOAY0001: array:subarray beyond the array's bounds"},
      {"array:subarray([1, 2, 3], 1, -1)", "error: FOAY0002: array:subarray with a negative length"},
      {"array:insert-before([1, 2], 1, (7, 8))?*", "7 8 1 2"},
      {"array:size(array:insert-before([1, 2], 3, ()))", "3"},
      {"array:join(([1], [2, 3], []))?*", "1 2 3"},
      {"array:size(array:join(()))", "0"},
      // A simple map with an atomic value on the left maps that value.
      {"'1' ! string(.)", "1"},
      {"1 ! (. + 1)", "2"},
      {"1.5 ! (. * 2)", "3"},
      {"count(() ! 1)", "0"},
  };
  DocPtr doc = xptest::parse("<r/>");
  for (const Case &c : cases)
    EXPECT_EQ(render(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, c.expression)), c.expected) << c.expression;
}

}  // namespace
