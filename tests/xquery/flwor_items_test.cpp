// The items a FLWOR expression binds and returns: each binding takes its
// item from the clause's input and each returned value hands its items to
// the result, so every item must arrive once, unchanged, whatever its kind
// (document nodes, attributes, namespaces, atomic values), and a sequence
// bound to a variable must stay whole after a loop has run over it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"
#include "string_eval.h"

namespace {

constexpr const char kDoc[] =
    "<site xmlns:q='urn:q'><person id='p0'>Ann</person><person id='p1'>Bo</person>"
    "<person id='p2'>Cy</person></site>";

struct Doc {
  Doc() { doc = quorvel_parse_string(kDoc, std::strlen(kDoc), nullptr); }
  ~Doc() { quorvel_document_free(doc); }
  QuorvelDocument *doc = nullptr;
};

struct Case {
  const char *query;
  const char *expected;
};

TEST(FlworItems, EveryItemArrivesOnceWhateverItsKind) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  const Case cases[] = {
      {"string-join(for $i in 1 to 5 return string($i), ',')", "1,2,3,4,5"},
      {"string-join(for $a in //person/@id return ($a, $a), ' ')", "p0 p0 p1 p1 p2 p2"},
      {"string-join(for $x in (//person[1]/@id, 1.5, 'a', //person[2], xs:date('2020-01-02')) return string($x), '|')",
       "p0|1.5|a|Bo|2020-01-02"},
      {"string-join(for $x at $p in ('a', 'b', 'c') return $p || $x, ' ')", "1a 2b 3c"},
      {"string-join(for $x at $p in (//person/@id) return $p || $x, ' ')", "1p0 2p1 3p2"},
      {"string-join(for $x in (1, 2) for $y in ('a', 'b') return $x || $y, ' ')", "1a 1b 2a 2b"},
      {"string-join(for $x in 1 to 4 order by -$x return string($x), ' ')", "4 3 2 1"},
      {"string-join(for $x at $p in ('a', 'b') order by $p descending return $p || $x, ' ')", "2b 1a"},
      {"string-join(for $x in (1, 2, 3) let $s := ($x, $x) return string(count($s)), ' ')", "2 2 2"},
      {"string-join(for $x allowing empty at $p in () return string($p), ' ')", "0"},
      {"string-join(for $n in //site/namespace::q return name($n) || '=' || string($n), ' ')", "q=urn:q"},
      {"count(for $n in //site/namespace::* return ($n, $n))", "4"},
      // Borrowed and owned attributes of different origins in one result.
      {"string-join(for $i in (1, 2, 3) return if ($i = 2) then <e a='made'/>/@a else //person[$i]/@id, ' ')",
       "p0 made p2"},
      {"string-join(for $i in (1, 2) return (<e b='x{$i}'/>/@b, //person[$i]/@id), ' ')", "x1 p0 x2 p1"},
      {"string-join(for $m in (map { 'k': 1 }, [2, 3], 'x') return string(count($m)), ' ')", "1 1 1"},
      {"sum(for $m in (for $i in 1 to 4 return map:entry($i, $i * 10)) return map:keys($m) ! $m(.))", "100"},
  };
  for (const auto &c : cases) EXPECT_EQ(xqtest::string_eval(d.doc, c.query), c.expected) << c.query;
}

TEST(FlworItems, ASequenceBoundToAVariableStaysWholeAfterALoop) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  const Case cases[] = {
      {"let $s := (1, 2, 3) return string-join((for $x in $s return string($x * 2), $s ! string(.)), ' ')",
       "2 4 6 1 2 3"},
      {"let $s := //person/@id return string-join((for $x in $s return string($x), string(count($s)), string($s[2])), "
       "' ')",
       "p0 p1 p2 3 p1"},
      {"let $s := ('a', <e f='g'/>/@f, 2) return string-join((for $x in $s return string($x), "
       "for $y in $s return string($y)), '')",
       "ag2ag2"},
      {"string-join(for $x in (1, 2) let $s := ('u', 'v') for $y in $s return $x || $y || count($s), ' ')",
       "1u2 1v2 2u2 2v2"},
  };
  for (const auto &c : cases) EXPECT_EQ(xqtest::string_eval(d.doc, c.query), c.expected) << c.query;
}

// A group takes the items of its rows: every item of every member arrives
// once in the group's variables, in the rows' order, whatever its kind,
// and sequences bound outside the loop stay whole.
TEST(FlworItems, AGroupGathersEachMembersItemsOnce) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  const Case cases[] = {
      {"string-join(for $x in (1, 2, 3, 4, 5) group by $k := $x mod 2 return $k || ':' || string-join($x ! string(.), ','),"
       " ' ')",
       "1:1,3,5 0:2,4"},
      {"string-join(for $a in //person/@id group by $k := substring($a, 1, 1) return string-join($a ! string(.), ','), ' ')",
       "p0,p1,p2"},
      {"string-join(for $a in (//person/@id, <e id='made'/>/@id) let $n := name($a) group by $n "
       "return $n || '=' || string-join($a ! string(.), ','), ' ')",
       "id=p0,p1,p2,made"},
      {"let $s := (1, 2, 3) return string-join((for $x in $s let $t := ($x, 'v', $s) group by $k := $x mod 2 "
       "return string(count($t)) || '/' || string(count($s)), string(count($s))), ' ')",
       "10/3 5/3 3"},
      {"string-join(for $x in //person let $p := ($x/@id, $x/string(), map { 'k': $x/@id }) group by $k := $x/@id = 'p1' "
       "return string(count($p)) || ':' || string-join($p[. instance of attribute()] ! string(.), ','), ' ')",
       "6:p0,p2 3:p1"},
      {"string-join(for $n in (//site/namespace::q, //site/namespace::q) group by $k := name($n) "
       "return $k || string(count($n)) || string($n[2]), ' ')",
       "q2urn:q"},
      {"string-join(for $x in (1, 2, 3, 4) group by $k := $x mod 2 order by $k group by $j := 1 "
       "return string-join($x ! string(.), ','), ' ')",
       "2,4,1,3"},
  };
  for (const auto &c : cases) EXPECT_EQ(xqtest::string_eval(d.doc, c.query), c.expected) << c.query;
}

}  // namespace
