// sum, avg, min and max under the XPath 3.1 rules (F&O 3.1 §14.4): exact
// integer and decimal arithmetic, result types by promotion, untyped values
// cast to xs:double, durations of one kind, every ordered type in min and
// max, and the errors. Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include "xpath/value_rows.h"
#include "xpath_eval_fixture.h"

namespace {

// Several rows can only come out right in exact arithmetic. 9007199254740993 is 2^53 + 1, which an
// xs:double rounds down to 9007199254740992, so its sum with 1 and its max against that neighbour
// show up any detour through floating point. The 18-digit decimals, and 0.1 plus 0.2 giving
// exactly 0.3, do the same for xs:decimal.
TEST(AggregateValues, ExactDecimalsAndIntegers) {
  // The running total has to be wider than 64 bits. Two items of 9223372036854775807 add up to
  // 18446744073709551614 before the division by 2 brings the average back into range, and
  // 9223372036854775807 + 1 - 2 leaves the signed 64-bit range midway yet must end at
  // 9223372036854775806. The average of 1, 2 and 2 is 5 div 3, rounded up at its last digit rather
  // than cut off.
  const valuerows::Row rows[] = {
      {"fn:min((xs:decimal('617375191608514839')))", "617375191608514839"},
      {"fn:max((xs:decimal('-999999999999999999'), xs:decimal('999999999999999999')))", "999999999999999999"},
      {"fn:min((xs:decimal('-999999999999999999'), xs:decimal('617375191608514839')))", "-999999999999999999"},
      {"fn:avg((xs:decimal('617375191608514839'), xs:decimal('-999999999999999999')))", "-191312404195742580"},
      {"fn:sum((xs:decimal('617375191608514839'), xs:decimal('-999999999999999999')))", "-382624808391485160"},
      {"sum((0.1, 0.2))", "0.3"},
      {"avg((0.1, 0.2))", "0.15"},
      {"sum((9007199254740993, 1))", "9007199254740994"},
      {"max((9007199254740993, 9007199254740992))", "9007199254740993"},
      {"avg((1, 2))", "1.5"},
      {"avg((1, 2, 2))", "1.666666666666666667"},
      {"avg((9223372036854775807, 9223372036854775807))", "9223372036854775807"},
      {"sum((9223372036854775807, 1))", "9223372036854775808"},
      {"sum((9223372036854775807, 1, -2))", "9223372036854775806"},
      {"sum((1, 2.5, 3))", "6.5"},
      {"max((3, 2.5))", "3"},
  };
  valuerows::expect_rows(rows);
}

// Mixed numbers are promoted along integer, decimal, float, double, and an untyped item counts as
// a double, so one untyped '3' turns a float max into a double. Integer and decimal need no
// conversion between them: the max of 3 and 2.5 is still the integer 3, while the max of 5 and
// 3.0e0 becomes a double. A URI next to a string makes the answer a string.
TEST(AggregateValues, ResultTypes) {
  // xs:integer is derived from xs:decimal, so a true answer for decimal does not rule out an
  // integer. That is why some expressions appear twice: avg((1, 3)) is the whole number 2, and
  // must be a decimal without being an integer.
  const valuerows::Row rows[] = {
      {"min(xs:unsignedShort('1')) instance of xs:unsignedShort", "true"},
      {"max(xs:byte('-3')) instance of xs:byte", "true"},
      {"sum(xs:unsignedShort('1')) instance of xs:unsignedShort", "true"},
      {"avg(xs:unsignedShort('1')) instance of xs:decimal", "true"},
      {"avg(xs:unsignedShort('1')) instance of xs:integer", "false"},
      {"sum((1, 2)) instance of xs:integer", "true"},
      {"sum((1, 2.0)) instance of xs:decimal", "true"},
      {"sum((1, 2.0)) instance of xs:integer", "false"},
      {"avg((1, 3)) instance of xs:decimal", "true"},
      {"avg((1, 3)) instance of xs:integer", "false"},
      {"sum((xs:float(1), 2)) instance of xs:float", "true"},
      {"sum((xs:float(1), 2e0)) instance of xs:double", "true"},
      {"avg((xs:float(1), 2)) instance of xs:float", "true"},
      {"max((3, 2.5)) instance of xs:integer", "true"},
      {"max((1, 2.5)) instance of xs:decimal", "true"},
      {"max((5, 3.0e0)) instance of xs:double", "true"},
      {"max((1, xs:float(2), xs:decimal(3))) instance of xs:float", "true"},
      {"max((1, xs:float(2), xs:untypedAtomic('3'))) instance of xs:double", "true"},
      {"min(xs:untypedAtomic('3')) instance of xs:double", "true"},
      {"sum(xs:untypedAtomic('3')) instance of xs:double", "true"},
      {"max((xs:anyURI('b'), xs:anyURI('a'))) instance of xs:anyURI", "true"},
      {"max((xs:anyURI('b'), 'a')) instance of xs:anyURI", "false"},
      {"max((xs:anyURI('b'), 'a'))", "b"},
      {"sum((xs:yearMonthDuration('P1Y'), xs:yearMonthDuration('P1M'))) instance of xs:yearMonthDuration", "true"},
      {"max((xs:date('2000-01-01'), xs:date('2001-01-01'))) instance of xs:date", "true"},
  };
  valuerows::expect_rows(rows);
}

// The codes separate the causes. Untyped text that does not parse as a double gives FORG0001,
// values that cannot be combined or have no order give FORG0006, maps and functions, which cannot
// be atomized, give FOTY0013, and a duration too large to hold gives FODT0002.
TEST(AggregateValues, CastsAndErrors) {
  // Item order must not change the outcome: with NaN first and the unparsable 'one' last, stopping
  // early at NaN would hide the cast error. The long durations sit at the edge of 64-bit months.
  // 768614336404564650 years are 9223372036854775800 months, 7 below the signed limit, so adding a
  // year overflows, while adding minus one year gives P768614336404564649Y.
  const valuerows::Row rows[] = {
      {"min(xs:untypedAtomic('three'))", "error:FORG0001"},
      {"max((xs:float('NaN'), 1, xs:untypedAtomic('one')))", "error:FORG0001"},
      {"max((xs:untypedAtomic('one'), 1, xs:float('NaN')))", "error:FORG0001"},
      {"min((xs:untypedAtomic('3'), 'a string'))", "error:FORG0006"},
      {"min(('a string', xs:untypedAtomic('3')))", "error:FORG0006"},
      {"min(QName('example.com/', 'ncname'))", "error:FORG0006"},
      {"max(xs:gYear('2001'))", "error:FORG0006"},
      {"min((1, 'a'))", "error:FORG0006"},
      {"min((true(), 1))", "error:FORG0006"},
      {"avg((xs:untypedAtomic(3), xs:integer(3), xs:string(1)))", "error:FORG0006"},
      {"sum(('a', 'b'))", "error:FORG0006"},
      {"avg((xs:untypedAtomic(' 4 '), 2))", "3"},
      {"sum(xs:untypedAtomic('INF'))", "INF"},
      {"max(map{1:2})", "error:FOTY0013"},
      {"sum(sum#1)", "error:FOTY0013"},
      {"min((xs:yearMonthDuration('P1Y'), xs:dayTimeDuration('P1D')))", "error:FORG0006"},
      {"min(xs:duration('P1Y1M1D'))", "error:FORG0006"},
      {"sum((xs:yearMonthDuration('P1Y'), xs:dayTimeDuration('P1D')))", "error:FORG0006"},
      {"avg((xs:dayTimeDuration('P1D'), 1))", "error:FORG0006"},
      {"fn:avg((xs:yearMonthDuration('P768614336404564650Y'), xs:yearMonthDuration('P1Y')))", "error:FODT0002"},
      {"sum((xs:yearMonthDuration('P768614336404564650Y'), xs:yearMonthDuration('-P1Y')))",
       "P768614336404564649Y"},
  };
  valuerows::expect_rows(rows);
}

// Arrays are atomized to their members at any depth, so max(([1, [7, 2]], 3)) compares 1, 7, 2 and
// 3. On empty input avg, min and max return the empty sequence, but sum returns the integer 0
// unless a second argument replaces it, and an empty second argument gives an empty result.
TEST(AggregateValues, ArraysNodesAndEmpty) {
  const valuerows::Row rows[] = {
      {"avg([1, 2, 3, 4, 5])", "3"},
      {"min([1, 2, 3, 4, 5])", "1"},
      {"max(([1, [7, 2]], 3))", "7"},
      {"sum([[1, 2], [3]])", "6"},
      {"sum(/r/b)", "3.5"},
      {"sum(/r/n) instance of xs:double", "true"},
      {"avg(/r/x)", "error:FORG0001"},
      {"sum(/r/x)", "error:FORG0001"},
      {"sum((/r/n, /r/x))", "error:FORG0001"},
      {"sum(/r/n)", "19"},
      {"max(/r/n)", "10"},
      {"min(/r/n)", "9"},
      {"sum(/r/b/@v)", "7"},
      {"sum(())", "0"},
      {"sum(()) instance of xs:integer", "true"},
      {"sum((), ())", ""},
      {"count(sum((), ()))", "0"},
      {"sum((), 'none')", "none"},
      {"sum((), xs:dayTimeDuration('PT0S'))", "PT0S"},
      {"count(avg(()))", "0"},
      {"count(min(()))", "0"},
      {"count(max([]))", "0"},
  };
  // The b elements add up to 3.5, their v attributes to 7 and the n elements to 19. The spaces
  // around 9 must be dropped by the cast, so min(/r/n) prints a bare 9. The x element holds no
  // number, which makes any sum or average that includes it fail.
  xptest::DocPtr doc = xptest::parse("<r><b v='3'>1</b><b v='4'>2.5</b><x>x</x><n>10</n><n> 9 </n></r>");
  // Paths such as /r/n need a context document, so these rows are evaluated against doc here
  // instead of going through expect_rows, which is handed the rows alone.
  for (const valuerows::Row &row : rows)
    EXPECT_EQ(valuerows::value_of(doc.get(), row.expression), row.expected) << row.expression;
}

// NaN wins wherever it stands, as in min((1, NaN, 0)), but it does not end the typing: a float NaN
// beside the integer 1 gives a float, and a double NaN beside 3 gives a double.
TEST(AggregateValues, DoublesAndNaN) {
  // Float sums have to stay in float. Twice 3.4028235E38 must overflow to INF although a double
  // could hold the total, and 0.1 plus 0.2 must print as 0.3, where adding the two floats as
  // doubles would show extra digits.
  const valuerows::Row rows[] = {
      {"min((1, xs:double('NaN'), 0))", "NaN"},
      {"max((xs:float('NaN'), 1)) instance of xs:float", "true"},
      {"max((3, xs:double('NaN'))) instance of xs:double", "true"},
      {"sum((1e0, xs:double('NaN')))", "NaN"},
      {"min((xs:double('-INF'), 1))", "-INF"},
      {"sum((xs:float('0.1'), xs:float('0.2')))", "0.3"},
      {"sum((xs:float('3.4028235E38'), xs:float('-3.4028235E38')))", "0"},
      {"avg((xs:float('-3.4028235E38'), xs:float('3.4028235E38')))", "0"},
      {"sum((xs:float('3.4028235E38'), xs:float('3.4028235E38')))", "INF"},
      {"avg((1e0, 2e0, 4e0))", "2.3333333333333335"},
      {"max((0.5e0, 2, xs:float(1.5)))", "2"},
  };
  valuerows::expect_rows(rows);
}

TEST(AggregateValues, DurationsDatesStringsBooleans) {
  // Values are compared by what they denote, not by their text: 13:00 at +02:00 is 11:00Z, so noon
  // UTC is the later one, and P13M beats P1Y. Strings go by code point, which puts 'B' before 'a'
  // until the case-insensitive collation is named.
  const valuerows::Row rows[] = {
      {"sum((xs:yearMonthDuration('P1Y6M'), xs:yearMonthDuration('P7M')))", "P2Y1M"},
      {"avg((xs:yearMonthDuration('P1M'), xs:yearMonthDuration('P2M')))", "P2M"},
      {"avg((xs:yearMonthDuration('-P1M'), xs:yearMonthDuration('-P2M')))", "-P1M"},
      {"avg((xs:yearMonthDuration('P20Y'), xs:yearMonthDuration('P10M')))", "P10Y5M"},
      {"max((xs:yearMonthDuration('P1Y'), xs:yearMonthDuration('P13M')))", "P1Y1M"},
      {"min((xs:yearMonthDuration('P1Y'), xs:yearMonthDuration('-P13M')))", "-P1Y1M"},
      {"sum((xs:dayTimeDuration('PT0.1S'), xs:dayTimeDuration('PT0.2S')))", "PT0.3S"},
      {"sum((xs:dayTimeDuration('P1DT23H'), xs:dayTimeDuration('PT1H0.5S')))", "P2DT0.5S"},
      {"avg((xs:dayTimeDuration('P1DT2H'), xs:dayTimeDuration('PT22H'), xs:dayTimeDuration('P1D')))", "P1D"},
      {"avg(for $x in 1 to 10 return xs:dayTimeDuration(concat('PT', $x, 'H')))", "PT5H30M"},
      {"sum((xs:dayTimeDuration('PT1H'), xs:dayTimeDuration('-PT2H')))", "-PT1H"},
      {"sum((xs:dayTimeDuration('PT1H'), xs:dayTimeDuration('-PT1H')))", "PT0S"},
      {"max((xs:dayTimeDuration('PT1H'), xs:dayTimeDuration('PT59M')))", "PT1H"},
      {"min((xs:date('2001-01-01'), xs:date('2000-12-31')))", "2000-12-31"},
      {"max((xs:dateTime('2000-01-01T12:00:00Z'), xs:dateTime('2000-01-01T13:00:00+02:00')))",
       "2000-01-01T12:00:00Z"},
      {"min((xs:time('10:00:00'), xs:time('09:30:00')))", "09:30:00"},
      {"min((xs:date('2001-01-01'), xs:time('10:00:00')))", "error:FORG0006"},
      {"max(('a', 'B', 'c'))", "c"},
      {"min(('a', 'B', 'c'))", "B"},
      {"min(('a', 'B', 'c'), 'http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive')",
       "a"},
      {"max(('a', 'b'), 'http://example.com/no-such-collation')", "error:FOCH0002"},
      {"max((true(), false()))", "true"},
      {"min((true(), false()))", "false"},
      {"max(xs:hexBinary('0A'))", "0A"},
      {"max((xs:hexBinary('0A'), xs:hexBinary('FF')))", "FF"},
  };
  valuerows::expect_rows(rows);
}

// The expressions take different routes through the aggregates: nested arrays, decimals, untyped
// nodes, a string mixed with a URI, durations and dates.
TEST(AggregateValues, SurviveAllocationFailures) {
  qvtest::EvalDoc d("<r><n>1</n><n>2.5</n></r>");
  const struct {
    const char *expression;
    const char *expected;
  } cases[] = {
      {"sum((1, 2.5, [3]))", "6.5"},
      {"avg((xs:decimal('0.1'), 0.2))", "0.15"},
      {"max(/r/n)", "2.5"},
      {"min(('b', xs:anyURI('a')))", "a"},
      {"sum((xs:dayTimeDuration('PT1H'), xs:dayTimeDuration('PT30M')))", "PT1H30M"},
      {"max((xs:date('2000-01-01'), xs:date('2001-01-01')))", "2001-01-01"},
  };
  for (const auto &c : cases) qvtest::check_eval_under_alloc_failures(d, c.expression, c.expected);
}

}  // namespace
