// Sequence functions, distinct-values and avg, min, max through the public
// evaluation entry point, read back item by item.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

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
      // Strings, untyped values and URIs of one text are one value; the
      // first met is kept, and the order is that of the first occurrences.
      {"distinct-values(('b', xs:anyURI('a'), /r/s, 'a', xs:untypedAtomic('b'), '', ''))", "s:b|R:a|s:"},
      {"distinct-values((1, '1', /r/s/@id, xs:untypedAtomic('1'), 1.0))", "N:1|s:1|U:2"},
      {"count(distinct-values(for $i in 1 to 5000 return string($i mod 97)))", "untyped:97"},
      {"count(distinct-values(for $i in 1 to 1000 return (string($i), xs:untypedAtomic($i), $i)))", "untyped:2000"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

// Texts that read as xs:time values compare as instants: atomized nodes in
// other time zones are one value, beside texts that merely look alike.
TEST(Aggregates, DistinctValuesOfTimeTexts) {
  EvalDoc d("<r><t>10:00:00Z</t><t>11:00:00+01:00</t><t>10:00:00</t><t>10:00:00Z</t>"
            "<t>09:30:00-00:30</t><t>24:00:00Z</t><t>00:00:00Z</t><t>10:00</t></r>");
  EXPECT_EQ(items(d, "distinct-values(/r/t)"), "U:10:00:00Z|U:24:00:00Z|U:10:00");
  EXPECT_EQ(items(d, "distinct-values((/r/t[3], '10:00:00.0Z', xs:untypedAtomic('10:00:00+00:00')))"),
            "U:10:00:00");
}

// The codepoint rule against the caseless one over texts without letters,
// where the two agree: the codepoint rule finds strings and atomized values
// by hash, the caseless one compares every item kept. Generated mixtures of
// every item type, duplicates among them.
TEST(Aggregates, DistinctValuesAgreeWithPairwiseComparison) {
  EvalDoc d("<r><v>1</v><v>01</v><v>P1D</v><v>2.5</v><v>-0</v><v>1</v><v>12:00:00Z</v></r>");
  const char *pool[] = {
      "1",        "'1'",   "1.0",   "1e0",   "'01'",  "/r/v[1]", "/r/v[2]", "/r/v[3]", "/r/v[4]", "/r/v[5]",
      "/r/v[6]",  "'P1D'", "xs:dayTimeDuration('PT24H')", "xs:untypedAtomic('2.5')", "xs:anyURI('1')",
      "2.5",      "'2.5'", "-0.0",  "'-0'",  "number('NaN')", "'NaN'", "true()", "'true'", "/r/v[7]",
      "'12:00:00Z'", "xs:time('12:00:00Z')", "xs:date('2001-01-01')", "'2001-01-01'", "''",
  };
  constexpr size_t kPool = sizeof pool / sizeof pool[0];
  uint64_t state = 0x9e3779b97f4a7c15ULL;
  for (int round = 0; round < 60; ++round) {
    std::string seq;
    const int length = 1 + round % 23;
    for (int i = 0; i < length; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      if (i > 0) seq += ", ";
      seq += pool[(state >> 33) % kPool];
    }
    const std::string by_codepoint = "distinct-values((" + seq + "))";
    const std::string pairwise =
        "distinct-values((" + seq + "), 'http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive')";
    EXPECT_EQ(items(d, by_codepoint.c_str()), items(d, pairwise.c_str())) << seq;
  }
}

// Sets of nodes alone are read straight from the tree; with an atomic item
// beside them, the nodes are atomized into a list first. Both must give the
// same values: nodes of every kind, mixed content, values repeated across
// kinds, time texts of one instant, and texts longer than one block of the
// call's texts.
TEST(Aggregates, DistinctValuesOfNodesAgreeWithTheListPath) {
  const std::string long_text(70000, 'q');
  const std::string xml = "<r xmlns:p='urn:p' a='1' b='x'><v a='1'>1</v><v>0<i>1</i></v><v>01</v><v b='01'/>"
                          "<v>x</v><w><v>12:00:00Z</v><v>13:00:00+01:00</v></w><!--1--><?pi 1?><?pi x?><!--y-->"
                          "text<v>" + long_text + "</v><v>" + long_text + "</v><v>" + long_text + "q</v></r>";
  EvalDoc d(xml.c_str());
  const char *sets[] = {
      "//v", "//@*", "//text()", "//comment()", "//processing-instruction()", "/", "//*", "//node()",
      "(//v, //@a, //text(), //comment())", "//v/@*", "//none", "//v/namespace::*", "(//v)[last()], //v[1]",
      "//w/v", "//*[@a]",
  };
  const std::string sentinel = "|s:not among the values";
  for (const char *set : sets) {
    const std::string alone = items(d, (std::string("distinct-values((") + set + "))").c_str());
    std::string listed = items(d, (std::string("distinct-values((") + set + ", 'not among the values'))").c_str());
    const std::string tail = alone.empty() ? sentinel.substr(1) : sentinel;
    ASSERT_GE(listed.size(), tail.size()) << set;
    listed.erase(listed.size() - tail.size());
    EXPECT_TRUE(alone == listed) << set << " alone gives " << alone.substr(0, 80) << "; listed "
                                 << listed.substr(0, 80);
  }
  EXPECT_EQ(items(d, "distinct-values(//w/v)"), "U:12:00:00Z");
  EXPECT_EQ(items(d, "count(distinct-values(//v))"), "untyped:7");
}

TEST(SequenceFunctions, SurviveAllocationFailures) {
  EvalDoc d(kDoc);
  const char *exprs[] = {
      "reverse((1, 'a', /r/s))", "subsequence((1, 2, 3), 2)", "insert-before((1, 2), 2, (8, 9))",
      "index-of((1, 2, 1), 1)", "distinct-values((1, 1, xs:dayTimeDuration('PT1H'), 'x'))",
      "avg((1, 2))", "max(('b', 'a'))", "distinct-values((/r/s, /r/s/@id, /r/t, /r/s/text()))",
  };
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
