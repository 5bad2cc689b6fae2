// A single atomic value given where a function reads a list of items
// (for-each, filter, index-of) keeps its type as one item of a longer
// sequence does; an xs:untypedAtomic item is found by index-of as the
// xs:string of its text (F&O 3.1 §14.2.2), never as a number.
#include <gtest/gtest.h>

#include "xpath_eval_fixture.h"

namespace {

TEST(UntypedItemLists, SingleValuesAndSequencesAlike) {
  qvtest::EvalDoc d("<r><u>a</u></r>");
  ASSERT_NE(d.doc(), nullptr);
  struct Row {
    const char *expression;
    const char *expected;
  };
  const Row rows[] = {
      {"for-each(xs:untypedAtomic('1'), function($x) { $x instance of xs:untypedAtomic })", "true"},
      {"string-join(for-each((xs:untypedAtomic('1'), 2), function($x) { $x instance of xs:untypedAtomic }), ' ')",
       "true false"},
      {"count(filter(xs:untypedAtomic('1'), function($x) { $x instance of xs:untypedAtomic }))", "1"},
      {"for-each(xs:date('2000-01-01'), function($x) { $x instance of xs:date })", "true"},
      {"index-of(xs:untypedAtomic('example.com/'), xs:anyURI('example.com/'))", "1"},
      {"string-join(index-of((xs:untypedAtomic('a'), 1, 'a'), 'a'), ' ')", "1 3"},
      {"index-of('a', xs:untypedAtomic('a'))", "1"},
      {"string-join(index-of((1, xs:untypedAtomic('1')), 1), ' ')", "1"},
      {"string-join(index-of(/r/u, 'a'), ' ')", "1"},
  };
  for (const Row &row : rows) EXPECT_EQ(d.str(row.expression), row.expected) << row.expression;
}

}  // namespace
