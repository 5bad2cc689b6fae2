// Evaluating queries: prolog variables and external values, declared
// functions, the FLWOR clauses, the wrapper element and the result shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "support/comma_locale.h"

namespace {

using xqtest::parse;
using xqtest::run;

struct Case {
  const char *query;
  const char *expected;
};

void check_cases(QuorvelDocument *doc, std::initializer_list<Case> cases) {
  for (const Case &c : cases) EXPECT_EQ(run(doc, c.query), c.expected) << c.query;
}

constexpr const char kItems[] = "<d><a t='p'>2</a><a t='q'>1</a><a t='p'>3</a></d>";

TEST(XQueryEval, OrderBy) {
  auto doc = parse(kItems);
  check_cases(doc.get(), {
      {"for $x in (3, 1, 2) order by $x return $x", "[1|2|3]"},
      // Strings compare by bytes, numbers by value.
      {"for $x in (10, 9) order by string($x) return $x", "[10|9]"},
      {"for $x in (10, 9) order by $x return $x", "[9|10]"},
      {"for $x in (10, 9) order by $x descending return $x", "[10|9]"},
      // An empty key sorts last by default, first with `empty least`;
      // `descending` turns both round.
      {"for $x in (2, 0, 1) order by (if ($x = 0) then () else $x) return $x", "[1|2|0]"},
      {"for $x in (2, 0, 1) order by (if ($x = 0) then () else $x) ascending empty least return $x", "[0|1|2]"},
      {"for $x in (2, 0, 1) order by (if ($x = 0) then () else $x) descending return $x", "[0|2|1]"},
      {"for $x in (2, 0, 1) order by (if ($x = 0) then () else $x) descending empty least return $x", "[2|1|0]"},
      // Ties keep the enumeration order; a later clause ranks first.
      {"for $x in //a order by $x/@t return string($x)", "[2|3|1]"},
      {"for $x in //a order by $x/@t descending return string($x)", "[1|2|3]"},
      {"for $x in //a order by string($x) descending order by $x/@t return string($x)", "[3|2|1]"},
      {"for $x in //a order by $x/@t, string($x) descending return string($x)", "[3|2|1]"},
      // Strings compare by code points, times by their instant.
      {"for $t in ('10:00:00+02:00', '09:00:00Z') order by $t return $t", "[09:00:00Z|10:00:00+02:00]"},
      {"for $t in (xs:time('10:00:00+02:00'), xs:time('09:00:00Z')) order by $t return string($t)",
       "[10:00:00+02:00|09:00:00Z]"},
      {"for $x in (1, 2) order by (if ($x = 1) then error() else $x) return $x", "NULL"},
      {"for $x in (1.5, 1e0, -0.5) order by $x return $x", "[-0.5|1|1.5]"},
      // NaN sorts below every number and above the empty sequence when it
      // is least; an untyped key compares as a string; keys of kinds
      // without an order between them are an error.
      {"for $x in (2, 0, 1, 3) order by (if ($x = 0) then xs:double('NaN') else if ($x = 3) then () else $x) "
       "empty least return $x", "[3|0|1|2]"},
      {"for $x in (2, 0, 1, 3) order by (if ($x = 0) then xs:double('NaN') else if ($x = 3) then () else $x) "
       "return $x", "[1|2|0|3]"},
      {"for $x in //a order by xs:untypedAtomic(string($x)), 'k' descending return string($x)", "[1|2|3]"},
      {"for $x in ('b', xs:untypedAtomic('a'), 'c') order by $x return string($x)", "[a|b|c]"},
      {"for $x in (1, 'a') order by $x return $x", "NULL"},
      {"for $x in (xs:date('2020-01-02'), 1) order by $x return $x", "NULL"},
  });
}

TEST(XQueryEval, OrderByNumbersIgnoreTheLocale) {
  if (!qvtest::enter_comma_locale()) GTEST_SKIP() << "no comma-decimal locale installed";
  auto doc = parse(kItems);
  std::string sorted = run(doc.get(), "for $x in (2.5, 10.25, 2.25) order by $x return $x");
  std::string typed = run(doc.get(), "for $x in (1) return $x div 4");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(sorted, "[2.25|2.5|10.25]");
  EXPECT_EQ(typed, "number:0.25");
}

TEST(XQueryEval, ExternalAndPrologVariables) {
  auto doc = parse("<d xmlns:x='u'><x:a>1</x:a><x:a>2</x:a></d>");
  const char *query = "declare variable $v external; $v";
  EXPECT_EQ(run(doc.get(), query), "NULL");
  EXPECT_EQ(run(doc.get(), query, {"v"}, {"1 + 1"}), "[2]");
  EXPECT_EQ(run(doc.get(), query, {"w", "v"}, {"5", "'first'"}), "[first]");
  EXPECT_EQ(run(doc.get(), query, {nullptr, "v"}, {"5", "6"}), "[6]");
  // A value text that does not compile fails the evaluation.
  EXPECT_EQ(run(doc.get(), query, {"v"}, {"1 +"}), "NULL");
  // A value may use the variables and namespaces declared before it.
  EXPECT_EQ(run(doc.get(),
                "declare namespace p = 'u'; declare variable $n := 10; declare variable $v external; $v",
                {"v"}, {"$n + count(//p:a)"}),
            "[12]");
  EXPECT_EQ(run(doc.get(), "declare variable $v external := 7; $v * 2"), "number:14");
  EXPECT_EQ(run(doc.get(), "declare variable $v := (1, 2); declare variable $w := count($v); $w"), "[2]");

  auto query_handle = xqtest::compile(query);
  EXPECT_EQ(quorvel_xquery_eval_params(query_handle.get(), doc.get(), nullptr, nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(quorvel_xquery_eval(nullptr, doc.get(), nullptr), nullptr);
  EXPECT_EQ(quorvel_xquery_eval(query_handle.get(), nullptr, nullptr), nullptr);
  auto empty = xqtest::Document(quorvel_document_create());
  EXPECT_EQ(quorvel_xquery_eval(query_handle.get(), empty.get(), nullptr), nullptr);
}

// An element constructor around a FLWOR expression is an element like any
// other: the query's value is the element, in the default element
// namespace, which also applies to the name tests inside.
TEST(XQueryEval, WrapperElement) {
  auto doc = parse("<d><a>2</a><a>1</a></d>");
  check_cases(doc.get(), {
      {"<r>{ for $x in //a order by $x return $x }</r>", "[<r><a>1</a><a>2</a></r>]"},
      {"declare default element namespace \"u\"; namespace-uri(<r>{ for $x in //*:a order by $x return $x }</r>)",
       "string:u"},
      {"declare default element namespace \"u\"; <r>{ for $x in //*:a order by $x return $x }</r>/*:a ! string()",
       "[1|2]"},
      {"declare default element namespace ''; <r>{ for $x in //a order by $x return $x }</r>",
       "[<r><a>1</a><a>2</a></r>]"},
      // Adjacent atomic values are separated by one space.
      {"<r>{ for $x in //a order by $x return string($x) }</r>", "[<r>1 2</r>]"},
      {"<r>{ let $x := 'one' order by $x return string($x) }</r>", "[<r>one</r>]"},
      {"<r>{ let $x := 1 order by $x return $x = 1 }</r>", "[<r>true</r>]"},
      {"<r>{ let $x := 1 order by $x return $x + 1 }</r>", "[<r>2</r>]"},
      // A single tuple's atomic value comes back as it is.
      {"let $x := 'one' order by $x return string($x)", "string:one"},
      {"let $x := 1 order by $x return $x = 1", "bool:true"},
      {"let $x := 1 order by $x return $x + 1", "number:2"},
      // Text and the namespace URI are escaped.
      {"<r>{ for $s in ('a<b', 'c>d') order by $s return $s }</r>", "[<r>a&lt;b c&gt;d</r>]"},
      {"<r>{ for $s in ('x&y') order by $s return ($s, $s) }</r>", "[<r>x&amp;y x&amp;y</r>]"},
      {"declare default element namespace 'a&b<\"c'; <r>{ for $x in //*:a order by $x return string($x) }</r>",
       "[<r xmlns=\"a&amp;b&lt;&quot;c\">1 2</r>]"},
  });
}

TEST(XQueryEval, PlainQueriesAndConstructors) {
  auto doc = parse(kItems);
  check_cases(doc.get(), {
      {"<a x=\"1\">{1+1}</a>", "[<a x=\"1\">2</a>]"},
      {"<a/><b/>", "[<a/>|<b/>]"},
      {"for $x in //a return $x/missing", "[]"},
      {"for $x in //a return <i>{string($x)}</i>", "[<i>2</i>|<i>1</i>|<i>3</i>]"},
      {"count(//a)", "number:3"},
      {"//a[2]", "[<a t=\"q\">1</a>]"},
      {"for $x in //a where $x > 1 return string($x)", "[2|3]"},
      {"for $x at $i in //a return $i * 10", "[10|20|30]"},
      {"for $x in 5 return $x", "[5]"},
      {"for $x in () return 1", "[]"},
      {"let $x := //a return count($x)", "number:3"},
      {"for $x in (1, 2), $y in ('a', 'b') return concat($x, $y)", "[1a|1b|2a|2b]"},
      {"for $x in //a return ($x/@t, $x/@t)", "[p|p|q|q|p|p]"},
      // A failing return, where or input fails the query.
      {"for $x in (1, 0, 2) return if ($x = 0) then error() else $x", "NULL"},
      {"for $x in (1, 0, 2) where (if ($x = 0) then error() else true()) return $x", "NULL"},
      {"for $x in error() return 1", "NULL"},
      {"let $x := error() return 1", "NULL"},
      {"error()", "NULL"},
  });
}

TEST(XQueryEval, NumberResults) {
  auto doc = parse(kItems);
  check_cases(doc.get(), {
      {"for $x in (1) return $x div 4", "number:0.25"},
      {"for $x in (1) return 1e20", "number:1.0E20"},
      {"for $x in (1, 2) return $x div 4", "[0.25|0.5]"},
      {"for $x in (1, 2) return $x * 1e20", "[1.0E20|2.0E20]"},
      {"1e20", "number:1.0E20"},
  });
}

TEST(XQueryEval, GroupBy) {
  auto doc = parse(kItems);
  check_cases(doc.get(), {
      {"for $x in //a group by $k := $x/@t return count($x)", "[2|1]"},
      {"for $x in //a group by $k := $x/@t return $k", "[p|q]"},
      // Keys are atomized: an attribute gives an untyped atomic value.
      {"for $x in //a group by $k := $x/@t return $k instance of xs:untypedAtomic", "[true|true]"},
      {"for $x in //a group by $k := string($x/@t) return $k instance of xs:string", "[true|true]"},
      {"for $x in //a group by $k := $x/@t return string-join(for $y in $x return string($y), ',')", "[2,3|1]"},
      {"for $x in //a group by $k := $x/@t order by $k descending return $k", "[q|p]"},
      {"for $x in //a group by $k := $x/@t where count($x) > 1 return $k", "[p]"},
      {"for $x in //a let $k := string($x/@t) group by $k return count($x)", "[2|1]"},
      {"for $x in (1, 2, 3, 4) group by $odd := $x mod 2, $big := $x > 2 return sum($x)", "[1|2|3|4]"},
      {"for $x in () group by $k := $x return 1", "[]"},
      // A grouping variable of the same name as a clause variable wins.
      {"for $x in (1, 1) group by $x := 'g' return $x", "[g]"},
  });
}

TEST(XQueryEval, GroupByKeysOfEveryKind) {
  // Zero and negative zero, NaN and NaN, an integer and its double, a
  // string and the untyped value of its text fall together; dates at
  // different instants stay apart, date-times at one instant do not.
  auto doc = parse(kItems);
  check_cases(doc.get(), {
      {"string-join(for $x in (0, -0.0e0, xs:double('NaN'), xs:double('NaN'), 1, 1.0e0, 'a', "
       "xs:untypedAtomic('a'), xs:date('2020-01-01Z'), xs:date('2020-01-01+01:00'), "
       "xs:dateTime('2020-01-01T00:00:00Z'), xs:dateTime('2020-01-01T01:00:00+01:00'), true(), 'b', true()) "
       "group by $k := $x return string(count($x)), ',')",
       "string:2,2,2,2,1,1,2,2,1"},
  });
}

TEST(XQueryEval, ManyGroupsAndSortKeys) {
  // Groups come in the order of their first tuple, however many there are;
  // a sort on two keys matches a stable sort of the same keys.
  auto doc = parse(kItems);
  std::string groups, counts;
  for (int k = 1; k <= 1000; ++k) {
    groups.append(k > 1 ? "," : "").append(std::to_string(k % 1000));
    counts.append(k > 1 ? ",3" : "3");
  }
  EXPECT_EQ(run(doc.get(), "string-join(for $x in (1 to 3000) group by $k := $x mod 1000 return string($k), ',')"),
            "string:" + groups);
  EXPECT_EQ(run(doc.get(), "string-join(for $x in (1 to 3000) group by $k := string($x mod 1000) "
                           "return string(count($x)), ',')"),
            "string:" + counts);
  std::vector<int> values;
  for (int x = 1; x <= 500; ++x) values.push_back(x);
  std::stable_sort(values.begin(), values.end(), [](int a, int b) {
    std::string sa = std::to_string(a % 7), sb = std::to_string(b % 7);
    return sa != sb ? sa > sb : a % 10 < b % 10;
  });
  std::string sorted;
  for (int x : values) sorted.append(sorted.empty() ? "" : ",").append(std::to_string(x));
  EXPECT_EQ(run(doc.get(), "string-join(for $x in (1 to 500) order by string($x mod 7) descending, $x mod 10 "
                           "return string($x), ',')"),
            "string:" + sorted);
}

TEST(XQueryEval, GroupByWithManyKeys) {
  // Each grouping key adds a variable to the tuple.
  auto doc = parse(kItems);
  EXPECT_EQ(run(doc.get(),
                "let $x := 1 group by $a := 1, $b := 2, $c := 3, $d := 4, $e := 5, $f := 6, $g := 7 "
                "return concat($a, $b, $c, $d, $e, $f, $g)"),
            "string:1234567");
  std::string query = "for $x in (1, 2) group by ";
  for (int i = 0; i < 40; ++i) {
    query.append(i ? ", $k" : "$k");
    query.append(std::to_string(i));
    query.append(" := ");
    query.append(std::to_string(i));
  }
  query += " return count($x) + $k39";
  EXPECT_EQ(run(doc.get(), query), "number:41");
}

TEST(XQueryEval, Windows) {
  auto doc = parse(kItems);
  check_cases(doc.get(), {
      // Without an end condition a window runs up to the next start; a
      // sliding window needs one.
      {"for tumbling window $w in (1, 2, 3, 4) start when true() return count($w)", "[1|1|1|1]"},
      {"for tumbling window $w in (1, 2, 3, 4) start $s when $s mod 2 = 1 return count($w)", "[2|2]"},
      {"for sliding window $w in (1, 2, 3, 4) start when true() return count($w)", "COMPILE FAILED"},
      {"for tumbling window $w in (1, 2, 3, 4, 5) start $s when $s mod 2 = 1 end $e when $e mod 2 = 0 "
       "return string-join(for $i in $w return string($i), '')",
       "[12|34|5]"},
      // The end condition is first tested on the start item itself.
      {"for tumbling window $w in (1, 2, 3) start $s when true() end $e when true() return count($w)", "[1|1|1]"},
      {"for tumbling window $w in (1, 2, 3) start $s when true() end $e when $e > $s return count($w)", "[2|1]"},
      {"for sliding window $w in (1, 2, 3) start $s at $p when $p > 1 end $e at $q when $q - $p = 1 "
       "return concat($p, '-', $q)",
       "[2-3|3-3]"},
      {"for tumbling window $w in () start when true() return 1", "[]"},
      {"for tumbling window $w in (1, 2) start when error() return 1", "NULL"},
  });
}

char *shout(char **args, unsigned int count, void *) {
  std::string out = "!";
  for (unsigned i = 0; i < count; ++i) out += args[i];
  char *copy = static_cast<char *>(std::malloc(out.size() + 1));
  std::memcpy(copy, out.c_str(), out.size() + 1);
  return copy;
}

TEST(XQueryEval, DeclaredFunctions) {
  auto doc = parse(kItems);
  ASSERT_EQ(quorvel_xpath_register_function(doc.get(), "shout", shout, nullptr), 0);
  check_cases(doc.get(), {
      {"declare function local:f($e) { name($e) }; local:f(//a[1])", "string:a"},
      // A number arrives as a number (it used to arrive as its string form).
      {"declare function local:f($n) { $n instance of xs:string }; local:f(1)", "bool:false"},
      {"declare function local:f($n) { $n instance of xs:integer }; local:f(1)", "bool:true"},
      {"declare function local:f($n) { concat($n, '!') }; local:f(2.50)", "string:2.5!"},
      {"declare function local:add($a, $b) { $a + $b }; for $x in (1, 2) return local:add($x, 10)", "[11|12]"},
      {"declare function local:f($s) { count($s) }; local:f(//a)", "number:3"},
      {"declare function local:f() { 7 }; local:f()", "number:7"},
      {"declare function local:fact($n) { if ($n <= 1) then 1 else $n * local:fact($n - 1) }; local:fact(5)",
       "number:120"},
      // The document's own functions are hidden only where functions are declared.
      {"shout('a')", "string:!a"},
      {"declare function local:f() { 1 }; shout('a')", "NULL"},
      // Unbounded recursion ends with NULL, not with the stack.
      {"declare function local:f($x) { local:f($x) }; local:f(1)", "NULL"},
      {"declare function local:f($x) { local:f($x + 1) }; for $i in (1, 2) return local:f($i)", "NULL"},
  });
}

TEST(XQueryEval, ClauseListsDeeperThanTheNestingLimit) {
  // The clauses are enumerated without recursion.
  auto doc = parse(kItems);
  std::string query;
  for (int i = 0; i < 3000; ++i) {
    query.append("let $v");
    query.append(std::to_string(i));
    query.append(" := 1 ");
  }
  query += "return $v2999 + 1";
  EXPECT_EQ(run(doc.get(), query), "number:2");
}

TEST(XQueryEval, ContextNode) {
  auto doc = parse(kItems);
  auto query = xqtest::compile("for $x in a return string($x)");
  QuorvelXPathResult *result = quorvel_xquery_eval(query.get(), doc.get(), nullptr);
  EXPECT_EQ(xqtest::describe_result(result), "[2|1|3]");
  quorvel_xpath_result_free(result);
  auto inner = xqtest::compile("string(.)");
  QuorvelElement *second = quorvel_element_child(quorvel_document_root(doc.get()), 1);
  result = quorvel_xquery_eval(inner.get(), doc.get(), reinterpret_cast<QuorvelNode *>(second));
  EXPECT_EQ(xqtest::describe_result(result), "string:1");
  quorvel_xpath_result_free(result);
}

}  // namespace
