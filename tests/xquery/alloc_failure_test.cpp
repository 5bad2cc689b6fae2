// Compiling queries when memory runs out: every failing allocation gives
// NULL, never a query that differs from the one compiled without failures.
#include <gtest/gtest.h>

#include "support/alloc_failure.h"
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
