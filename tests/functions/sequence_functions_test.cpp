// Sequence functions, distinct-values and avg, min, max through the public
// evaluation entry point, read back item by item.
#include <gtest/gtest.h>

#include <cmath>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;

constexpr const char *kDoc = "<r><s id='1'>a</s><s id='2'>b</s><t>x</t></r>";

TEST(SequenceFunctions, ItemsTable) {
  EvalDoc d(kDoc);
  const Case cases[] = {
      {"exists(())", "untyped:false"},
      // data(): nodes give their string values as xs:untypedAtomic, atomic items stay.
      {"data(/r/s) instance of xs:untypedAtomic+", "untyped:true"},
      {"string-join(data(/r/s), '-')", "untyped:a-b"},
      {"count(data((/r/s/@id, 3, 'x')))", "untyped:4"},
      {"data(/r/s/@id) = 2", "untyped:true"},
      {"data(())", ""},
      {"exists('')", "untyped:true"},
      {"exists(0)", "untyped:true"},
      {"empty(())", "untyped:true"},
      {"empty(/r/s)", "untyped:false"},
      {"head((1, 2))", "N:1"},
      {"head(())", ""},
      {"tail((1, 2, 3))", "N:2|N:3"},
      {"tail(1)", ""},
      {"unordered((3, 'x'))", "N:3|s:x"},
      {"reverse((1, 'a', true()))", "B:true|s:a|N:1"},
      // Nodes stay nodes (they used to come back as their markup).
      {"reverse(/r/s)", "n:b|n:a"},
      {"count(reverse(/r/s)/@id)", "untyped:2"},
      {"head(/r/s)", "n:a"},
      {"subsequence((1, 2, 3, 4, 5), 1.5)", "N:2|N:3|N:4|N:5"},
      {"subsequence((1, 2, 3, 4, 5), 0, 2)", "N:1"},
      {"subsequence((1, 2), 1, 1)", "N:1"},
      {"subsequence((1, 2, 3), number('NaN'))", ""},
      {"subsequence((1, 2, 3), 1, -1)", ""},
      {"subsequence((1, 2, 3), -1e0 div 0, 1e0 div 0)", ""},
      {"subsequence((1, 2, 3), 2, 1e0 div 0)", "N:2|N:3"},
      // A position is one xs:integer: a decimal or a double is XPTY0004.
      {"remove((1, 2, 3), 1.9)", "<null: XPTY0004: a position must be one xs:integer>"},
      {"remove((1, 2, 3), xs:untypedAtomic('2'))", "N:1|N:3"},
      {"remove((1, 2, 3), 0)", "N:1|N:2|N:3"},
      {"remove((1, 2, 3), number('NaN'))", "<null: XPTY0004: a position must be one xs:integer>"},
      {"insert-before((1, 2), 0, 9)", "N:9|N:1|N:2"},
      {"insert-before((1, 2), number('NaN'), 9)", "<null: XPTY0004: a position must be one xs:integer>"},
      {"insert-before((1, 2), -5, 9)", "N:9|N:1|N:2"},
      {"insert-before((1, 2), 10, 9)", "N:1|N:2|N:9"},
      {"insert-before((1, 2), 2, (8, 9))", "N:1|N:8|N:9|N:2"},
      {"insert-before((), 1, (8, 9))", "N:8|N:9"},
      {"index-of((1, 2, 1), 1)", "N:1|N:3"},
      {"index-of((1, 2, 1), number('NaN'))", ""},
      {"index-of((1, 2), /r/s)", "<null: XPTY0004: index-of(): the search value must be exactly one atomic value>"},
      {"index-of((1, 2), /r/s[1])", ""},
      {"index-of((1, 2), ())", "<null: XPTY0004: index-of(): the search value must be exactly one atomic value>"},
      {"index-of(('a', 'b', 'a'), 'a', 'http://www.w3.org/2005/xpath-functions/collation/codepoint')", "N:1|N:3"},
      {"index-of(('a', 'b', 'a'), 'a', 'any collation')", "<null: FOCH0002: unknown collation any collation>"},
      // Elements are atomized to their untyped values, which compare as
      // strings (F&O 3.1 §14.2.2), as attributes are.
      {"index-of(/r/s, 'a')", "N:1"},
      {"index-of(/r/s/@id, '2')", "N:2"},
      {"zero-or-one(())", ""},
      {"exactly-one(5)", "untyped:5"},
      {"one-or-more((1, 2))", "N:1|N:2"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

TEST(SequenceFunctions, FailuresTable) {
  EvalDoc d(kDoc);
  const Case cases[] = {
      {"exactly-one((1, 2))", "FORG0005: Cardinality violation: sequence has 2 items"},
      {"exactly-one(())", "FORG0005: Cardinality violation: sequence has 0 items"},
      {"one-or-more(())", "FORG0004: Cardinality violation: sequence has 0 items"},
      {"zero-or-one(/r/s)", "FORG0003: Cardinality violation: sequence has 2 items"},
      // A failed argument fails the call; it is never read as no items or
      // as a default number.
      {"exists(xs:integer('x'))", "Invalid lexical form for xs:integer"},
      {"empty(xs:integer('x'))", "Invalid lexical form for xs:integer"},
      {"subsequence((1, 2), xs:integer('x'))", "Invalid lexical form for xs:integer"},
      {"remove((1, 2), xs:integer('x'))", "Invalid lexical form for xs:integer"},
      {"insert-before((1, 2), xs:integer('x'), 3)", "Invalid lexical form for xs:integer"},
      {"index-of((1, 2), xs:integer('x'))", "Invalid lexical form for xs:integer"},
      {"distinct-values((1, 2), xs:integer('x'))", "Invalid lexical form for xs:integer"},
  };
  for (const Case &c : cases) EXPECT_EQ(d.failure(c.expr), c.expected) << c.expr;
}

TEST(Aggregates, Table) {
  EvalDoc d(kDoc);
  const Case cases[] = {
      {"avg(())", ""},
      {"avg((1, 2))", "xs:decimal:1.5"},
      {"avg((1, 2, 3))", "xs:decimal:2"},
      {"avg((-1, 0))", "xs:decimal:-0.5"},
      // The mean of integers is an exact xs:decimal (F&O 3.1 §14.4.2).
      {"avg((1, 1, 2))", "xs:decimal:1.333333333333333333"},
      {"avg((xs:float('1.5'), 2))", "xs:float:1.75"},
      {"avg('abc')", "<null: FORG0006: avg() takes numbers, or durations of one kind>"},
      {"min((3, 1, 2))", "xs:integer:1"},
      {"max((1, 2.5e0))", "xs:double:2.5"},
      {"string(min((1, number('NaN'))))", "untyped:NaN"},
      {"string(min((number('NaN'), 1)))", "untyped:NaN"},
      {"min(('b', 'a', 'c'))", "untyped:a"},
      {"max(('b', 'a', 'c'))", "untyped:c"},
      // A string and a number have no order (F&O min/max): FORG0006.
      {"min(('abc', 5))", "<null: FORG0006: min() takes values of one comparable type>"},
      {"max(('10abc', 5))", "<null: FORG0006: max() takes values of one comparable type>"},
      {"min((true(), false()))", "untyped:false"},
      {"max((true(), false()))", "untyped:true"},
      {"avg((xs:yearMonthDuration('P1Y'), xs:yearMonthDuration('P2M')))", "xs:yearMonthDuration:P7M"},
      {"max((xs:yearMonthDuration('P1Y'), xs:yearMonthDuration('P2M')))", "xs:yearMonthDuration:P1Y"},
      {"avg((xs:dayTimeDuration('PT1H'), xs:dayTimeDuration('PT3H')))", "xs:dayTimeDuration:PT2H"},
      {"min((xs:dayTimeDuration('PT90M'), xs:dayTimeDuration('PT1H')))", "xs:dayTimeDuration:PT1H"},
      {"min((xs:dayTimeDuration('PT60M'), xs:dayTimeDuration('PT1H')))", "xs:dayTimeDuration:PT1H"},
      // Untyped values are compared as xs:double (F&O 3.1 §14.4.3).
      {"max(/r/s/@id)", "xs:double:2"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

TEST(Aggregates, DistinctValuesTable) {
  EvalDoc d(kDoc);
  const Case cases[] = {
      {"distinct-values((1, 1.0e0, '1'))", "N:1|s:1"},
      // number() answers an xs:double.
      {"distinct-values((number('NaN'), number('NaN')))", "O:NaN"},
      {"distinct-values((xs:dayTimeDuration('PT24H'), xs:dayTimeDuration('P1D')))", "s:P1D"},
      {"distinct-values((xs:yearMonthDuration('P12M'), xs:yearMonthDuration('P1Y')))", "s:P1Y"},
      {"distinct-values(('P1D', xs:dayTimeDuration('PT24H')))", "s:P1D"},
      // Of equal values the first is kept, whatever its type.
      {"distinct-values((xs:untypedAtomic('a'), 'a'))", "U:a"},
      {"distinct-values((), 'http://www.w3.org/2005/xpath-functions/collation/codepoint')", ""},
      {"distinct-values((), 'any collation')", "<null: FOCH0002: unknown collation any collation>"},
      {"distinct-values(('b', 'a', 'b'))", "s:b|s:a"},
      // Nodes are atomized to their string values (they used to be compared
      // by identity and returned as markup).
      {"distinct-values(/r/*)", "U:a|U:b|U:x"},
      {"count(distinct-values((/r/s, /r/s)))", "untyped:2"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

TEST(SequenceFunctions, SurviveAllocationFailures) {
  EvalDoc d(kDoc);
  const char *exprs[] = {
      "reverse((1, 'a', /r/s))", "subsequence((1, 2, 3), 2)", "insert-before((1, 2), 2, (8, 9))",
      "index-of((1, 2, 1), 1)", "distinct-values((1, 1, xs:dayTimeDuration('PT1H'), 'x'))",
      "avg((1, 2))", "max(('b', 'a'))",
  };
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
