// Map keys keep their type and compare by op:same-key (F&O 3.1 §17.1.1):
// numbers by exact value across the numeric types, the string-like types
// as strings, dates and times by instant when both or neither have a
// timezone, keys of different families apart. Every expected answer below
// is Saxon-HE 9.9's on the same expression.
#include <gtest/gtest.h>

#include <string>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;

struct KeyCase {
  const char *expr;
  const char *expected;
};

TEST(MapKeyTypes, SameKeyTable) {
  EvalDoc d("<r><v>7</v></r>");
  const KeyCase cases[] = {
      // An integer and a string of the same text are two keys.
      {"map{1:'int','1':'str'}('1')", "str"},
      {"map{1:'int','1':'str'}(1)", "int"},
      {"map:size(map{1:'int','1':'str'})", "2"},
      {"map:contains(map{1:()}, '1')", "false"},
      // Numbers by value across integer, decimal, double and float.
      {"map{1:'a'}(1.0)", "a"},
      {"map{1:'a'}(1e0)", "a"},
      {"map{1:'a'}(xs:float(1))", "a"},
      {"map{0.5:'d'}(0.5e0)", "d"},
      {"map{xs:decimal('2.50'):'d'}(2.5e0)", "d"},
      {"map{-0.0e0:'z'}(0)", "z"},
      {"map{12345678901234567890:'big'}(12345678901234567890.0)", "big"},
      // ... exactly: the double nearest 0.1 is not the decimal 0.1, nor
      // is the float nearest 0.1 that double.
      {"map{0.1:'d'}(0.1e0)", ""},
      {"map{0.1e0:'d'}(xs:float(0.1))", ""},
      {"map{xs:double('NaN'):'nan'}(xs:float('NaN'))", "nan"},
      {"map:get(map{xs:double('INF'):'i'}, xs:float('INF'))", "i"},
      // Dates and times: the same instant, unless one has a timezone and
      // the other none.
      {"map{xs:dateTime('2020-01-01T01:00:00+01:00'):'x'}(xs:dateTime('2020-01-01T00:00:00Z'))", "x"},
      {"map{xs:dateTime('2020-01-01T00:00:00'):'x'}(xs:dateTime('2020-01-01T00:00:00Z'))", ""},
      {"map{xs:date('2020-01-01'):'x'}(xs:date('2020-01-01'))", "x"},
      {"map{xs:time('12:00:00'):'t'}(xs:time('13:00:00+01:00'))", ""},
      {"map{xs:time('12:00:00Z'):'t'}(xs:time('13:00:00+01:00'))", "t"},
      // QNames by namespace and local name, the prefix aside.
      {"map{QName('urn:a','p:x'):'q'}(QName('urn:a','y:x'))", "q"},
      {"map{QName('urn:a','p:x'):'q'}(QName('urn:b','p:x'))", ""},
      // Booleans apart from strings.
      {"map:size(map{true():'t', 'true':'s'})", "2"},
      {"map{true():'t', 'true':'s'}(true())", "t"},
      // The string-like types compare as strings; a node key as its value.
      {"map{xs:untypedAtomic('k'):'u'}('k')", "u"},
      {"map{xs:anyURI('k'):'u'}('k')", "u"},
      {"map{/r/v:'node'}('7')", "node"},
      // Durations by value, hexBinary by octets.
      {"map{xs:dayTimeDuration('PT24H'):'d'}(xs:dayTimeDuration('P1D'))", "d"},
      {"map{xs:yearMonthDuration('P12M'):'y'}(xs:duration('P1Y'))", "y"},
      {"map{xs:hexBinary('0a'):'h'}(xs:hexBinary('0A'))", "h"},
  };
  for (const KeyCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Every function and operator that builds, reads or compares keys.
TEST(MapKeyTypes, EveryReaderAndBuilder) {
  EvalDoc d("<r/>");
  const KeyCase cases[] = {
      {"map:keys(map{1:'a'}) instance of xs:integer", "true"},
      {"map:keys(map{1:'a'})[1] + 1", "2"},
      {"map:keys(map{xs:decimal('2.50'):1}) instance of xs:decimal", "true"},
      {"map:keys(map{xs:untypedAtomic('a'):1}) instance of xs:untypedAtomic", "true"},
      {"map:keys(map{xs:date('2020-01-01'):1}) instance of xs:date", "true"},
      {"map:keys(map:entry(1,'a')) instance of xs:integer", "true"},
      {"map:size(map:merge((map{1:'a'}, map{1.0:'b'}, map{'1':'c'})))", "2"},
      {"map:merge((map{1:'a'}, map{1.0:'b'}), map{'duplicates':'use-last'})(1)", "b"},
      {"string-join(map:remove(map{1:'a','1':'b'}, 1)?*, ',')", "b"},
      {"map:keys(map:remove(map{1:'a','1':'b'}, 1)) instance of xs:string", "true"},
      {"map:size(map:remove(map{1:'a','1':'b', 2:'c'}, (1, '1')))", "1"},
      {"map:put(map{1:'a'}, 1.0, 'b')(1)", "b"},
      {"map:size(map:put(map{1:'a'}, 1.0, 'b'))", "1"},
      {"map{1:'a','1':'b'}?1", "a"},
      {"map{1:'a','1':'b'}?('1')", "b"},
      {"map{1:'a','1':'b'}?(1.0)", "a"},
      {"count(map{1:'a','1':'b'}?*)", "2"},
      {"string-join(map:find(map{1:'a', 'x': map{'1':'b', 1:'c'}}, 1)?*, ',')", "a,c"},
      {"deep-equal(map{1:'a','b':2}, map{'b':2, 1.0:'a'})", "true"},
      {"deep-equal(map{1:'a'}, map{'1':'a'})", "false"},
      {"map{1:'a'} instance of map(xs:integer, xs:string)", "true"},
      {"map{'1':'a'} instance of map(xs:integer, item()*)", "false"},
      {"map{'1':'a'} instance of map(xs:string, item()*)", "true"},
      {"serialize(map{1:'a'}, map{'method':'json'})", "{\"1\":\"a\"}"},
      {"serialize(map{1:'a'}, map{'method':'adaptive'})", "map{1:\"a\"}"},
      {"serialize(map{'1':'a'}, map{'method':'adaptive'})", "map{\"1\":\"a\"}"},
      {"map:for-each(map{1:'a'}, function($k, $v) { $k instance of xs:integer })", "true"},
      // Arrays are still indexed by position, whatever the key's spelling.
      {"[10, 20](2)", "20"},
      {"[10, 20]?2", "20"},
      {"array:get([10, 20], 2)", "20"},
  };
  for (const KeyCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Keys that are the same key once typed are repeated keys.
TEST(MapKeyTypes, RepeatedKeysAreErrors) {
  EvalDoc d("<r/>");
  EXPECT_NE(d.failure("map{1:'a', 1.0:'b'}").find("XQDY0137"), std::string::npos);
  EXPECT_NE(d.failure("map{xs:float('NaN'):1, xs:double('NaN'):2}").find("XQDY0137"), std::string::npos);
  EXPECT_NE(d.failure("map:merge((map{1:'a'}, map{1.0:'b'}), map{'duplicates':'reject'})").find("FOJS0003"),
            std::string::npos);
  EXPECT_EQ(d.str("map:size(map{1:'a', '1':'b', 1.5:'c', xs:untypedAtomic('1.5'):'d'})"), "4");
}

// A map with many entries built once and read by every key.
TEST(MapKeyTypes, LargeMapsReadBack) {
  EvalDoc d("<r/>");
  EXPECT_EQ(d.str("let $m := map:merge(for $i in 1 to 3000 return map:entry($i, $i * 2)) "
                  "return sum(for $i in 1 to 3000 return $m($i)) = sum(for $i in 1 to 3000 return $i * 2)"),
            "true");
  EXPECT_EQ(d.str("let $m := map:merge(for $i in 1 to 3000 return (map:entry($i, 'n'), map:entry(string($i), 's'))) "
                  "return map:size($m) || ' ' || $m(2999) || $m('2999') || $m(2999.0) || count($m(3001))"),
            "6000 nsn0");
}

// Indexed maps are told apart by the map value, not by where or when they
// were made: maps made from one another (map:put, map:remove) answer with
// their own entries, more maps than the index keeps are looked up in turn,
// and a map made afresh in each iteration (freed after it) never answers
// with a former one's values.
TEST(MapKeyTypes, IndexedMapsAnswerForThemselves) {
  EvalDoc d("<r/>");
  EXPECT_EQ(d.str("let $a := map:merge(for $i in 1 to 400 return map:entry($i, 'a' || $i)), "
                  "$b := map:put($a, 7, 'b7'), $c := map:remove($b, 8), $d := map:put($c, 8, 'd8'), "
                  "$e := map:merge(($d, map{9: 'e9'}), map{'duplicates': 'use-last'}), "
                  "$f := map:put($e, 400, 'f400') "
                  "return string-join(for $k in (7, 8, 9, 400) return "
                  "($a($k), $b($k), $c($k), $d($k), $e($k), $f($k), $a($k), '|'), ' ')"),
            "a7 b7 b7 b7 b7 b7 a7 | a8 a8 d8 d8 d8 a8 | a9 a9 a9 a9 e9 e9 a9 | "
            "a400 a400 a400 a400 a400 f400 a400 |");
  EXPECT_EQ(d.str("sum(for $i in 1 to 20 return "
                  "let $m := map:merge(for $j in 1 to 300 return map:entry($j, $i * $j)) return $m(5))"),
            "1050");
  EXPECT_EQ(d.str("let $maps := for $i in 1 to 9 return map:merge(for $j in 1 to 300 return map:entry($j, $i)) "
                  "return string-join(for $r in 1 to 3, $m in $maps return string($m(1 + $r)), '')"),
            "123456789123456789123456789");
}

// A large map's lookups go through its index: every allocation failing in
// turn either fails the evaluation or gives the same items as a run
// without failures.
TEST(MapKeyTypes, IndexedLookupsUnderAllocationFailures) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "let $m := map:merge(for $i in 1 to 250 return map:entry($i, $i * 3)) "
      "return ($m(7), $m('7'), $m(250.0), $m(251), map:get($m, 1e0), map:contains($m, xs:float(9)))",
      "let $m := map:merge(for $i in 1 to 250 return map:entry($i, $i * 3)), $n := map:put($m, 7, 0) "
      "return ($m(7), $n(7), $m(8), $n(8))",
  };
  EXPECT_EQ(qvtest::items(d, exprs[0]), "N:21|N:750|N:3|B:true");
  EXPECT_EQ(qvtest::items(d, exprs[1]), "N:21|N:0|N:24|N:24");
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
