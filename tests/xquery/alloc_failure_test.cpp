// Compiling queries when memory runs out: every failing allocation gives
// NULL, never a query that differs from the one compiled without failures.
#include <gtest/gtest.h>

#include "support/alloc_failure.h"
#include "eval_fixture.h"
#include "query_fixture.h"
#include "xquery/span.h"

namespace {

TEST(XQueryAllocFailure, EveryFailureGivesNullOrTheSameQuery) {
  const char *queries[] = {
      "xquery version '3.1'; declare namespace p = 'u'; declare default element namespace 'd';\n"
      "declare variable $v as xs:integer := 1; declare variable $e external := 2;\n"
      "declare function p:f($a, $b) { $a + $b }; declare base-uri 'b';\n"
      "for $x at $i in //a, $y in (1, 2) let $z := for $w in $x return $w\n"
      "where $x > 1 group by $k := $x/@k, $j where count($x) > 0\n"
      "order by $k descending empty least, $j collation 'c' order by $i\n"
      "return <r a=\"x{$k}y\" b='{1}{2}'>text {$k} <s/>{`Hi {$k}!`}<!-- c --><?pi d?>it's</r>",
      "for sliding window $w in (1, 2, 3) start $s at $p when $s > 0 end when true() return ordered { $w }",
      "<r>{ for $x in //a order by $x return <i>{ $x }</i> }</r>",
  };
  for (const char *text : queries) {
    std::string expected = xqtest::describe(xqtest::compile(text).get());
    ASSERT_NE(expected, "NULL") << text;
    long points = qvtest::run_with_alloc_failures([&](long failing) {
      auto query = xqtest::compile(text);
      if (failing && query) {
        EXPECT_EQ(xqtest::describe(query.get()), expected) << failing;
      }
    });
    EXPECT_GT(points, 10) << text;
  }
}

TEST(XQueryAllocFailure, ARewriteThatCannotGrowFails) {
  // A long constructor needs several growths of the rewrite buffer; when
  // one fails the rewrite is not used, whatever the rest would parse as.
  std::string text = "<a>";
  for (int i = 0; i < 40; ++i) text += "<b x='" + std::to_string(i) + "'>t</b>";
  text += "</a>";
  XqBuffer reference;
  ASSERT_TRUE(xq_rewrite_span(text.data(), text.data() + text.size(), reference));
  std::string expected(reference.view());
  qvtest::run_with_alloc_failures([&](long failing) {
    XqBuffer out;
    bool ok = xq_rewrite_span(text.data(), text.data() + text.size(), out);
    if (!failing) return;
    if (ok) {
      EXPECT_EQ(std::string(out.view()), expected) << failing;
    } else {
      EXPECT_TRUE(qvtest::alloc_failure_fired()) << failing;
    }
  });
}

}  // namespace

namespace {

// Evaluating when memory runs out: every failure gives NULL or the same
// result as without failures, and the sanitizer build finds nothing leaked.
TEST(XQueryAllocFailure, EvaluationGivesNullOrTheSameResult) {
  const char *queries[] = {
      "declare namespace p = 'u'; declare variable $n := 2; declare variable $v external;\n"
      "declare function local:f($a, $b) { $a + $b };\n"
      "for $x at $i in //a let $y := local:f($i, $n) where $y > 0 order by $x/@t descending, $y\n"
      "return <i k='{$y}'>{ string($x), $v }</i>",
      "for $x in //a group by $k := $x/@t where count($x) > 0 order by $k return ($k, count($x))",
      "for sliding window $w in (1, 2, 3) start $s at $p when true() end $e when $e - $s = 1 "
      "return count($w)",
      "<r>{ for $x in //a order by $x return ($x, string($x/@t)) }</r>",
      "for $x in (1) return $x div 4",
      // Nested FLWOR expressions with every clause kind.
      "count(let $b := for $c in //a let $t := $c/@t group by $t order by $t count $n "
      "return ($n, for tumbling window $w in (1 to 4) start when true() end at $e when $e mod 2 = 0 return sum($w)) "
      "return $b)",
      "<r>{ for $x allowing empty at $i in //a where $i > 1 return <c>{ for $y in (1, 2) order by $y descending "
      "return $y }</c> }</r>",
  };
  auto doc = xqtest::parse("<d><a t='p'>2</a><a t='q'>1</a><a t='p'>3</a></d>");
  const char *names[] = {"v"};
  const char *values[] = {"'value'"};
  for (const char *text : queries) {
    auto query = xqtest::compile(text);
    ASSERT_TRUE(query) << text;
    auto evaluate = [&] {
      return quorvel_xquery_eval_params(query.get(), doc.get(), nullptr, names, values, 1);
    };
    QuorvelXPathResult *reference = evaluate();
    std::string expected = xqtest::describe_result(reference);
    quorvel_xpath_result_free(reference);
    ASSERT_NE(expected, "NULL") << text;
    // Results are read after the run: reading them allocates too.
    std::vector<std::pair<long, QuorvelXPathResult *>> results;
    long points = qvtest::run_with_alloc_failures([&](long failing) {
      if (QuorvelXPathResult *result = evaluate()) results.emplace_back(failing, result);
    });
    for (auto &[failing, result] : results) {
      std::string got = xqtest::describe_result(result);
      quorvel_xpath_result_free(result);
      if (failing == 0) continue;
      EXPECT_EQ(got, expected) << failing << " " << text;
    }
    EXPECT_GT(points, 10) << text;
  }
}

}  // namespace
