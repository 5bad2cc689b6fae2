// Typed atomic values keep their identity wherever values are compared:
// a QName is its namespace and local name (the prefix takes no part),
// dates and times are instants, xs:anyURI and xs:untypedAtomic compare as
// strings. The same answer from the general and value comparisons, from
// deep-equal(), index-of() and distinct-values(); and a number among the
// items of a sequence compared with a string is a type error under the
// XPath 3.1 rules.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"

namespace {

TEST(TypedAtomicIdentity, SameAnswerInEveryComparison) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  ASSERT_NE(doc, nullptr);
  const struct {
    const char *expression;
    const char *expected;
  } rows[] = {
      // QNames by expanded name.
      {"QName('u', 'p:l') eq QName('u', 'l')", "true"},
      {"QName('u', 'p:l') = QName('u', 'q:l')", "true"},
      {"QName('u', 'l') = QName('v', 'l')", "false"},
      {"QName('u', 'l') != QName('v', 'l')", "true"},
      {"deep-equal(QName('u', 'a:x'), QName('u', 'x'))", "true"},
      {"deep-equal((QName('u', 'a:x'), 1), (QName('u', 'x'), 1))", "true"},
      {"deep-equal(QName('u', 'x'), QName('v', 'x'))", "false"},
      {"string-join(index-of((QName('u', 'a:x'), QName('v', 'x'), QName('u', 'x')), QName('u', 'b:x')) ! string(), ' ')",
       "1 3"},
      {"count(distinct-values((QName('u', 'a:x'), QName('u', 'x'), QName('v', 'x'))))", "2"},
      // Dates and times as instants.
      {"deep-equal(xs:dateTime('2001-01-01T00:00:00Z'), xs:dateTime('2001-01-01T01:00:00+01:00'))", "true"},
      {"deep-equal((xs:dateTime('2001-01-01T00:00:00Z'), 1), (xs:dateTime('2001-01-01T01:00:00+01:00'), 1))",
       "true"},
      {"count(distinct-values((xs:dateTime('2001-01-01T00:00:00Z'), xs:dateTime('2001-01-01T01:00:00+01:00'))))",
       "1"},
      {"index-of((xs:date('2001-01-01Z'), 1), xs:date('2001-01-01+00:00'))", "1"},
      {"deep-equal(xs:date('2001-01-01'), xs:dateTime('2001-01-01T00:00:00'))", "false"},
      // Other typed values by value.
      {"xs:hexBinary('0a') = xs:hexBinary('0A')", "true"},
      {"xs:dayTimeDuration('PT1H') = xs:dayTimeDuration('PT60M')", "true"},
      {"xs:untypedAtomic('PT1H') = xs:dayTimeDuration('PT60M')", "true"},
      // xs:anyURI and xs:untypedAtomic as strings.
      {"string-join(index-of((xs:anyURI('a'), 'a', xs:untypedAtomic('a')), xs:anyURI('a')) ! string(), ' ')", "1 2 3"},
      {"count(distinct-values((xs:anyURI('a'), 'a', xs:untypedAtomic('a'))))", "1"},
      {"count(distinct-values((xs:untypedAtomic('1'), 1)))", "2"},
      // A number in a sequence against a string.
      {"(1, '0.5') = '1.0'", "ERR XPTY0004"},
      {"'1.0' != (1, '0.5')", "ERR XPTY0004"},
      {"('a', 1) = 'a'", "true"},
      {"(1, 2) = xs:untypedAtomic(' +2 ')", "true"},
      {"(1, 'a') = xs:untypedAtomic('0.00000000000000000000000000000000000000000000000000000000000000000001e68')",
       "true"},
      // Sequences of typed items, pair by pair: an untyped item is cast to
      // the type of the item it meets.
      {"('1', '2') = 2", "ERR XPTY0004"},
      {"(true(), 1) = 'true'", "ERR XPTY0004"},
      {"(xs:date('2001-01-01'), 1) = 1", "ERR XPTY0004"},
      {"(xs:untypedAtomic('x'), 5) = 5", "ERR FORG0001"},
      {"('a', xs:untypedAtomic(' 5 ')) = (5, 'b')", "ERR XPTY0004"},
      {"(xs:untypedAtomic(' 5 '), 'a') = (5, 'b')", "true"},  // the first pair holds
      {"(5, xs:untypedAtomic(' 5 ')) = (xs:untypedAtomic('5.0'), 'b')", "true"},
      {"(xs:untypedAtomic('true'), 5) = true()", "true"},
      {"(xs:untypedAtomic('2001-01-01'), 5)[1] = xs:date('2001-01-01')", "true"},
      {"(QName('u', 'a:x'), 1)[1] = QName('u', 'x')", "true"},
      {"(1, 2, 3) > (2.5, 'x')[1]", "true"},
  };
  for (const auto &row : rows) EXPECT_EQ(evaltest::versioned_answer(doc.get(), row.expression, 31), row.expected) << row.expression;
}

}  // namespace
