// FLWOR expressions as expressions of the query grammar: wherever an
// expression may stand (bindings, return and where clauses, if branches,
// function arguments and bodies, constructor content, quantified
// expressions, predicates), with every clause kind at any depth. The
// answers are those of BaseX and Saxon-HE; each query is written out as
// one line (items joined by " | ", an element as `<name a=v>string-value`).
//
// The generated table in tests/data/xquery/nested_flwor_cases.tsv comes
// from tools/flwor_gen.py with the peers' answers stored beside each query.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "eval_fixture.h"
#include "quorvel.h"
#include "string_eval.h"

namespace {

// The query wrapped so that its answer reads as one line.
std::string wrapped(const std::string &query, const std::string &prolog = "") {
  return prolog + "string-join((" + query +
         ") ! (if (. instance of element()) then ('<' || name(.) || "
         "string-join(@* ! (' ' || name(.) || '=' || string(.))) || '>' || string(.)) "
         "else string(.)), ' | ')";
}

// The answer as one line, or "!error" when the query fails.
std::string answer(QuorvelDocument *doc, const std::string &query, const std::string &prolog = "") {
  std::string got = xqtest::string_eval(doc, wrapped(query, prolog));
  return got.rfind("PARSE NULL:", 0) == 0 || got.rfind("NULL:", 0) == 0 ? "!error" : got;
}

struct Case {
  const char *query;
  const char *expected;
};

TEST(FlworGrammar, NestedWhereverAnExpressionStands) {
  const xqtest::Document d = xqtest::parse("<root/>");
  const Case cases[] = {
      {"count(let $b := for $c in (1, 2, 3) return $c return $b)",
       "3"},
      {"(let $x := 1 where 1 return if (1) then let $z := 'x' where 1 return $z else 0, 9)",
       "x | 9"},
      {"for $a in (for $b in (3, 1, 2) order by $b return $b * 10) return $a + 1",
       "11 | 21 | 31"},
      {"let $s := (for $x in (1, 2, 3, 4) where $x mod 2 = 0 return $x) return sum($s)",
       "6"},
      {"sum(for $x in (1, 2, 3) let $y := (for $z in (1 to $x) return $z) where count($y) > 1 return count($y))",
       "5"},
      {"<r>{ for $x in (2, 1) order by $x return <a>{ for $y in (1 to $x) return $y }</a> }</r>",
       "<r>11 2"},
      {"string-join(for $x in ('b', 'a', 'c') order by $x descending return $x, ',')",
       "c,b,a"},
      {"for $x in (3, 1, 2) stable order by $x ascending empty greatest return $x",
       "1 | 2 | 3"},
      {"for $x in (1, (), 3)!(.) , $y allowing empty in (if ($x = 1) then () else $x) return concat($x, ':', $y)",
       "1: | 3:3"},
      {"for $x allowing empty at $i in () return concat('[', $i, ']')",
       "[0]"},
      {"for $x at $i in ('a', 'b') return concat($i, $x)",
       "1a | 2b"},
      {"for $x in (1 to 6) let $k := $x mod 3 group by $k order by $k return concat($k, '=', count($x))",
       "0=2 | 1=2 | 2=2"},
      {"count(for $x in (1 to 6) group by $k := $x mod 2 return $k)",
       "2"},
      {"for $x in (5, 6, 7) count $c where $c > 1 return concat($c, '=', $x)",
       "2=6 | 3=7"},
      {"for tumbling window $w in (1 to 7) start at $s when true() end at $e when $e - $s eq 2 return sum($w)",
       "6 | 15 | 7"},
      {"for sliding window $w in (1 to 5) start at $s when true() only end at $e when $e - $s eq 1 return sum($w)",
       "3 | 5 | 7 | 9"},
      // A window is dropped only when no item meets its end condition. Here
      // the window that starts at 6 ends on 6; BaseX and Saxon-HE answer
      // nothing, since they stop at the first window that finds no end.
      {"for sliding window $w in (5, 6, 9) start $s when true() only end when $s = 6 return <w>{$w}</w>",
       "<w>6"},
      {"for sliding window $w in (5, 6, 9) start $s when true() only end when $s = 9 return sum($w)",
       "9"},
      {"for tumbling window $w in (2, 4, 6, 3, 5) start $f previous $p when $f mod 2 = 0 and (empty($p) or $p mod 2 = 1) return count($w)",
       "5"},
      {"for sliding window $w in (1, 2, 3) start $s next $n when true() end $e when true() return concat($s, '-', $n)",
       "1-2 | 2-3 | 3-"},
      {"sum(for $x in (1, 2) return count(for tumbling window $w in (1 to $x) start when true() return $w))",
       "3"},
      {"if (exists(for $x in (1, 2) where $x > 1 return $x)) then 'yes' else 'no'",
       "yes"},
      {"some $x in (for $y in (1, 2, 3) order by $y descending return $y) satisfies $x = 3",
       "true"},
      {"every $x in (let $y := (1, 2) return $y) satisfies $x < 3",
       "true"},
      {"(1 to 10)[. = (for $x in (2, 4) return $x)]",
       "2 | 4"},
      {"for $o in (1, 2) return (for $i in (10, 20) order by $i descending return $o + $i)",
       "21 | 11 | 22 | 12"},
      {"for $o in (1, 2) let $inner := (for $i in (1 to 4) group by $g := $i mod 2 order by $g return sum($i)) return $o * $inner[1]",
       "6 | 12"},
      {"<r>{ for $x in (1, 2) return <c n=\"{ for $y in (1 to $x) return $y }\">{ for $z in (3, 4) count $c return $c }</c> }</r>",
       "<r>1 21 2"},
      {"for $x in (1, 2) return let $y := $x * 2 where $y > 2 return for $z in (1 to $y) count $c where $c = $y return $c",
       "4"},
      {"string-join(for $x in (1, 2, 3) return string(for $y in $x return $y * 2), ' ')",
       "2 4 6"},
  };
  for (const Case &c : cases) EXPECT_EQ(answer(d.get(), c.query), c.expected) << c.query;
}

TEST(FlworGrammar, FunctionBodiesAndPrologVariables) {
  const xqtest::Document d = xqtest::parse("<root/>");
  const struct {
    const char *prolog;
    const char *query;
    const char *expected;
  } cases[] = {
      {"declare function local:f($n) { for $i in (1 to $n) order by $i descending return $i }; ", "local:f(3)",
       "3 | 2 | 1"},
      {"declare function local:g($s) { for $x in $s group by $k := $x mod 2 order by $k return count($x) }; ",
       "local:g(1 to 5)", "2 | 3"},
      {"declare variable $v := for $x in (1, 2) count $c return $c * 10; ", "for $y in $v return $y + 1", "11 | 21"},
  };
  for (const auto &c : cases) EXPECT_EQ(answer(d.get(), c.query, c.prolog), c.expected) << c.query;
}

// Comments stand wherever white space may; the type operators bind tighter
// than arithmetic and comparisons; a simple map maps an atomic value on its
// left like any other item and keeps the types of what it gives.
TEST(FlworGrammar, CommentsTypeOperatorsAndSimpleMap) {
  const xqtest::Document d = xqtest::parse("<root/>");
  const Case cases[] = {
      {"1 (: c (: nested :) :) + (: x :) 2", "3"},
      {"for (: a :) $x (: b :) at (: c :) $i in (1, 2) (: d :) order (: e :) by $x descending return (: f :) $x",
       "2 | 1"},
      {"for $x in (1, 2) (: (: :) :) group (: x :) by $x return $x", "1 | 2"},
      {"<a>{ (: c :) 1 }</a>", "<a>1"},
      {"<a>(: not a comment :)</a>", "<a>(: not a comment :)"},
      {"'(: in a string :)'", "(: in a string :)"},
      {"'5' cast as xs:integer + 1", "6"},
      {"1 instance of xs:integer and true()", "true"},
      {"2 treat as xs:integer * 3", "!error"},
      {"(2 treat as xs:integer) * 3", "6"},
      {"'2' cast as xs:integer * 3", "6"},
      {"'a' castable as xs:integer or true()", "true"},
      {"(1, 2) instance of xs:integer+ = true()", "true"},
      {"'1' ! string(.)", "1"},
      {"1 ! (. + 1)", "2"},
      {"(1 ! 5) instance of xs:integer", "true"},
      {"('2' ! xs:integer(.)) = (2, 6)", "true"},
      {"(xs:untypedAtomic('2') ! xs:integer(.)) instance of xs:integer", "true"},
      {"(1 ! xs:date('2020-01-01')) instance of xs:date", "true"},
      {"string(<g>{ (5, 8) }<h/>{ 'a', 'b' }{ 'c' }</g>)", "5 8a bc"},
      {"<e a=\"{ sum(data(<n>{ 2 }</n>) ! xs:integer(.)) }\"/>", "<e a=2>"},
  };
  for (const Case &c : cases) EXPECT_EQ(answer(d.get(), c.query), c.expected) << c.query;
}

// Nesting as deep as the text goes is bounded by the parser's depth guard:
// a clear refusal, never a crash.
TEST(FlworGrammar, DeepNestingIsAnsweredOrRefused) {
  const xqtest::Document d = xqtest::parse("<root/>");
  for (int depth : {50, 5000}) {
    std::string query;
    for (int i = 0; i < depth; ++i) query += "for $x in 1 let $y := $x group by $y order by $y return ";
    query += "$x";
    std::string got = answer(d.get(), query);
    EXPECT_TRUE(got == "1" || got == "!error") << depth << ": " << got.substr(0, 80);
    if (depth == 50) {
      EXPECT_EQ(got, "1");
    }
  }
}

// Tuples stream through for, let, where and count and are gathered only
// where order by, group by or a window needs them all: counts number the
// whole stream, whichever side of a gathering clause they stand on.
TEST(FlworGrammar, CountsAndFiltersAcrossGatheringClauses) {
  const xqtest::Document d = xqtest::parse("<root/>");
  const Case cases[] = {
      {"for $x in (3, 1, 2) count $c order by $x return $c", "2 | 3 | 1"},
      {"for $x in (3, 1, 2) order by $x count $c return $x * 10 + $c", "11 | 22 | 33"},
      {"for $x in (1, 2) for $y in (1, 2) where $x != $y count $c return $x * 10 + $c", "11 | 22"},
      {"for $x allowing empty at $p in () let $y := 5 count $c return ($p, $y, $c)", "0 | 5 | 1"},
      {"for $x in (1, 2, 3) let $y := $x * 2 group by $m := $x mod 2 order by $m count $c return $c || ':' || sum($y)",
       "1:4 | 2:8"},
      {"for $x in (1, 2) for $y in (1 to $x) count $c where $c > 1 let $z := $c * $y order by $z descending return $z",
       "6 | 2"},
      {"for tumbling window $w in (1 to 5) start at $s when $s mod 2 = 1 count $c let $n := count($w) return $c * 10 + $n",
       "12 | 22 | 31"},
      {"for $x in (1, 2) let $x := $x * 10 for $x in ($x, $x + 1) return $x", "10 | 11 | 20 | 21"},
  };
  for (const Case &c : cases) EXPECT_EQ(answer(d.get(), c.query), c.expected) << c.query;
}

// A long chain of clauses binds each variable once per tuple: thousands of
// lets over a few tuples finish and give the chain's value.
TEST(FlworGrammar, LongLetChainsBindEachVariableOnce) {
  const xqtest::Document d = xqtest::parse("<root/>");
  std::string chain = "for $x in (1, 2, 3) let $a0 := $x";
  for (int i = 1; i < 3000; ++i) chain += " let $a" + std::to_string(i) + " := $a" + std::to_string(i - 1) + " + 1";
  EXPECT_EQ(answer(d.get(), chain + " where $a2999 mod 2 = 0 count $c return $a2999 * 10 + $c"), "30001 | 30022");
  EXPECT_EQ(answer(d.get(), chain + " order by $a2999 descending return $a2999"), "3002 | 3001 | 3000");
}

// The clause forms a query body starts with, each checked against BaseX:
// bindings written without blanks, several bindings in one clause, where
// before and after grouping, typed and collated grouping keys, several
// order by clauses, a direction word ending a key, stop words as names.
TEST(FlworGrammar, ClauseFormsGiveThePeersAnswers) {
  const xqtest::Document d = xqtest::parse("<root/>");
  const struct {
    const char *prolog;
    const char *query;
    const char *expected;
  } cases[] = {
      {"", "let $x:=1 return $x", "1"},
      {"declare namespace p = 'u'; ", "let $p:x := 1 return $p:x", "1"},
      {"", "for $x in (1) group by $k:=$x return $k", "1"},
      {"", "let $x as xs:integer:=1 return $x", "1"},
      {"", "for $x in (1, 2), $y in ('a', 'b') let $a := 1, $b := 2 for $z at $i in (<a>q</a>, <a>r</a>) return $x || $y || $z || ($a + $b + $i)", "1aq4 | 1ar5 | 1bq4 | 1br5 | 2aq4 | 2ar5 | 2bq4 | 2br5"},
      {"", "for $x in (1 to 6) where $x > 1 where $x > 2 group by $k := $x mod 2 return $k * 100 + sum($x)", "108 | 10"},
      {"", "for $x in (1 to 6) where $x > 1 group by $k := $x mod 3 where count($x) > 1 return $k * 100 + sum($x)", "207 | 9"},
      {"", "for $x in (<a a='1' b='x'/>, <a a='1' b='y'/>, <a a='2' b='x'/>) let $c := 'c' group by $a := string($x/@a), $b as xs:string := string($x/@b) collation 'http://www.w3.org/2005/xpath-functions/collation/codepoint', $c return $a || $b || $c", "1xc | 1yc | 2xc"},
      {"", "for $x in (3, 1, 2) let $a := $x mod 2, $b := -$x order by $a descending empty least, $b order by $x ascending empty greatest return $x", "1 | 2 | 3"},
      {"", "for $x in (3, 1, 2) order by $x mod 2 descending, $x ascending,-$x return $x", "1 | 3 | 2"},
      {"", "let $x := <x><descending>5</descending></x> let $a := ($x/descending, 1) return $a", "<descending>5 | 1"},
      {"", "let $d := <d><a><start><title>end</title></start><end>e1</end></a><a><start><title>x</title></start><end>e2</end></a></d> for $x in $d/a where $x/start/title = 'end' return $x/end", "<end>e1"},
      {"", "let $x := (1, 2) let $y := for $z in $x return $z * 2 return $y", "2 | 4"},
      {"", "for sliding window $w in (1, 2, 3) start $s at $sp when $s > 0 end $e at $ep when $ep - $sp = 1 return string-join($w ! string(), '')", "12 | 23 | 3"},
      {"", "for tumbling window $w in (1, 2, 3) start when true() return count($w)", "1 | 1 | 1"},
      {"declare variable $v := 1; ", "<r>{ for $x in (2, 1) order by $x return $x + $v }</r>", "<r>2 3"},
      {"", "<out>{ for $x in (<a t='p'>1</a>, <a t='q'>2</a>, <a t='p'>3</a>) group by $k := $x/@t return <g>{ $k, sum($x) }</g> }</out>", "<out>p 4q 2"},
      {"", "<r a='1'>{ for $x in (2, 1) order by $x return $x }</r>", "<r a=1>1 2"},
      {"", "for $x in (1, 2) let $y := $x order by $y descending let $z := $y * 10 group by $k := $z > 10 let $n := count($x) order by $k return $n || ':' || sum($z)", "1:10 | 1:20"},
  };
  for (const auto &c : cases) EXPECT_EQ(answer(d.get(), c.query, c.prolog), c.expected) << c.query;
}

// An enclosed expression in an attribute value may hold a constructor whose
// attributes use the same quote: the value ends at its own closing quote.
TEST(FlworGrammar, ConstructorsInsideAttributeValues) {
  const xqtest::Document d = xqtest::parse("<root/>");
  const Case cases[] = {
      {"string(<e a=\"{count(<e a=\"{9}\"/>)}\"/>/@a)", "1"},
      {"<e a=\"{sum((let $v := <e a=\"{8}\">{()}</e> count $c return $c))}\">"
       "{string(<f b=\"{string(<g c=\"x\"/>/@c)}\"/>/@b)}</e>",
       "<e a=1>x"},
      {"string(<e a=\"1{ <f b=\"{ 'q' }\"/>/@b }2\" b=\"{\"s\"}\"/>/@a)", "1q2"},
  };
  for (const Case &c : cases) EXPECT_EQ(answer(d.get(), c.query), c.expected) << c.query;
}

TEST(FlworGrammar, GeneratedQueriesGiveThePeersAnswers) {
  std::ifstream in(std::string(QUORVEL_TEST_DATA_DIR) + "/xquery/nested_flwor_cases.tsv");
  ASSERT_TRUE(in.good());
  const xqtest::Document d = xqtest::parse("<root/>");
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string query = line.substr(0, tab), expected = line.substr(tab + 1);
    EXPECT_EQ(answer(d.get(), query), expected) << query;
    ++checked;
  }
  EXPECT_GE(checked, 300);
}

}  // namespace
