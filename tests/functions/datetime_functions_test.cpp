// The date, time and duration functions and the texts they write.
#include <gtest/gtest.h>

#include "functions/dates/datetime_lexical.h"
#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;

// Each row pairs an expression with the text items() gives for its result: a type label, a colon
// and the value. An empty expected string stands for an empty sequence, and "<null: CODE:
// message>" for an evaluation that failed, so both the error code and its wording are fixed by
// exact comparison.
TEST(DateTimeFunctions, Table) {
  EvalDoc d("<r/>");
  // 10:00:00-07:00 is 17:00 UTC, so the implicit timezone PT0S gives 17:00:00Z and -PT10H gives
  // 07:00:00-10:00. An empty second argument drops the timezone and keeps the local 10:00, while a
  // value that has no timezone gains one without its clock moving. A date moves by its starting
  // instant: 2002-03-07-07:00 begins at 07:00 UTC, still 21:00 on the 6th at -10:00. A time wraps
  // at midnight: 17:00 UTC plus ten hours is 03:00:00+10:00. For durations, -P1Y14M is -26 months,
  // hence -2 years, and P400D has 0 years because days do not carry into months.
  const Case cases[] = {
      {"implicit-timezone()", "untyped:PT0S"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00-07:00')", "xs:dateTime:2002-03-07T17:00:00Z"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00-07:00', '-PT10H')", "xs:dateTime:2002-03-07T07:00:00-10:00"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00-07:00', ())", "xs:dateTime:2002-03-07T10:00:00"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00', '-PT10H')", "xs:dateTime:2002-03-07T10:00:00-10:00"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00', ())", "xs:dateTime:2002-03-07T10:00:00"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00')", "xs:dateTime:2002-03-07T10:00:00Z"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00', 'PT14H1M')", "<null: FODT0003: the timezone must be a whole number of minutes within -PT14H to PT14H>"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00', 'PT1H30S')", "<null: FODT0003: the timezone must be a whole number of minutes within -PT14H to PT14H>"},
      {"adjust-dateTime-to-timezone('2002-03-07T10:00:00.5Z')", "xs:dateTime:2002-03-07T10:00:00.5Z"},
      {"adjust-dateTime-to-timezone('nonsense')", "<null: FORG0001: the value to adjust is not a valid date or time>"},
      {"adjust-dateTime-to-timezone(())", ""},
      {"adjust-date-to-timezone('2002-03-07-07:00', '-PT10H')", "xs:date:2002-03-06-10:00"},
      {"adjust-date-to-timezone('2002-03-07-07:00', ())", "xs:date:2002-03-07"},
      {"adjust-date-to-timezone('2002-03-07')", "xs:date:2002-03-07Z"},
      {"adjust-time-to-timezone('10:00:00-07:00', 'PT10H')", "xs:time:03:00:00+10:00"},
      {"adjust-time-to-timezone('10:00:00-07:00', ())", "xs:time:10:00:00"},
      {"adjust-time-to-timezone('10:00:00', '-PT10H')", "xs:time:10:00:00-10:00"},
      {"adjust-time-to-timezone('20:00:00+05:00', '-PT5H')", "xs:time:10:00:00-05:00"},
      {"format-date(xs:date('2002-12-31'), '[D01]/[M01]/[Y0001]')", "untyped:31/12/2002"},
      {"format-date(xs:date('2002-12-31'), '[FNn], [D] [MNn] [Y]')", "untyped:Tuesday, 31 December 2002"},
      {"format-date(xs:date('1969-12-28'), '[FNn]')", "untyped:Sunday"},
      // The day of the month has no names: its digits stand in.
      {"format-date(xs:date('1969-12-28'), '[DNn]')", "untyped:28"},
      {"format-time(xs:time('15:05:09'), '[h]:[m01] [H]')", "untyped:3:05 15"},
      {"format-time(xs:time('00:05:09'), '[h] [P] [f]')", "untyped:12 a.m. 0"},
      {"format-time(xs:time('15:05:09'), 'a[b')", "<null: FOFD1340: a picture marker has no closing ']'>"},
      {"format-dateTime(xs:dateTime('2020-01-01T10:00:00'), '[Z]')", "untyped:"},
      {"format-dateTime(xs:dateTime('2020-01-01T10:00:00-05:30'), '[Z]')", "untyped:-05:30"},
      {"format-date((), '[Y]')", ""},
      // The value is of the function's own type: a string is not cast.
      {"format-date('2002-12-31', '[Y]')", "<null: XPTY0004: the value to format is not of the type the function takes>"},
      {"format-time(xs:date('2002-12-31'), '[H]')", "<null: XPTY0004: the value to format is not of the type the function takes>"},
      {"month-from-dateTime('2020-05-06T07:08:09.5Z')", "untyped:5"},
      {"seconds-from-dateTime('2020-05-06T07:08:09.5Z')", "untyped:9.5"},
      {"hours-from-time('24:00:00')", "untyped:24"},
      {"year-from-date('-0044-03-15')", "untyped:-44"},
      {"days-from-duration('P3DT10H')", "untyped:3"},
      {"hours-from-duration('-P3DT10H')", "untyped:-10"},
      // Components of the normalised duration: minutes carry into hours,
      // months into years.
      {"minutes-from-duration('PT90M')", "untyped:30"},
      {"hours-from-duration('PT90M')", "untyped:1"},
      {"days-from-duration(xs:dayTimeDuration('PT49H'))", "untyped:2"},
      {"hours-from-duration(xs:dayTimeDuration('-PT49H'))", "untyped:-1"},
      {"seconds-from-duration(xs:dayTimeDuration('PT61.1S'))", "untyped:1.1"},
      {"minutes-from-duration(xs:dayTimeDuration('PT61.1S'))", "untyped:1"},
      {"years-from-duration(xs:duration('-P1Y14M'))", "untyped:-2"},
      {"months-from-duration(xs:yearMonthDuration('P1Y14M'))", "untyped:2"},
      {"years-from-duration(xs:dayTimeDuration('P400D'))", "untyped:0"},
      {"months-from-duration(())", ""},
      // dateTime() joins a date and a time, taking the timezone of either.
      {"dateTime(xs:date('2000-01-01Z'), xs:time('10:00:00.5'))", "xs:dateTime:2000-01-01T10:00:00.5Z"},
      {"dateTime(xs:date('-0044-03-15'), xs:time('12:00:00+01:00'))", "xs:dateTime:-0044-03-15T12:00:00+01:00"},
      {"dateTime(xs:date('2000-01-01Z'), xs:time('10:00:00+00:00'))", "xs:dateTime:2000-01-01T10:00:00Z"},
      {"dateTime((), xs:time('10:00:00'))", ""},
      {"dateTime(xs:date('2000-01-01'), ())", ""},
      {"seconds-from-duration('-PT1.5S')", "untyped:-1.5"},
      {"days-from-duration('P1Y2M')", "untyped:0"},
      {"year-from-date(())", ""},
      {"year-from-date('abc')", "untyped:0"},
      {"timezone-from-dateTime('2020-01-01T00:00:00+05:30')", "untyped:PT5H30M"},
      {"timezone-from-dateTime('2020-01-01T00:00:00-05:00')", "untyped:-PT5H"},
      {"timezone-from-time('10:00:00-00:30')", "untyped:-PT0H30M"},
      {"timezone-from-dateTime('2020-01-01T00:00:00Z')", "untyped:PT0S"},
      {"timezone-from-dateTime('2020-01-01T00:00:00')", ""},
      {"parse-ietf-date('Wed, 06 Jun 1994 07:29:35 GMT')", "xs:dateTime:1994-06-06T07:29:35Z"},
      {"parse-ietf-date('Sun Nov 6 08:49:37 1994')", "xs:dateTime:1994-11-06T08:49:37Z"},
      {"parse-ietf-date('6 Jun 94 07:29:35.25 +0200')", "xs:dateTime:1994-06-06T05:29:35.25Z"},
      {"parse-ietf-date('6 Jun 94 07:29:35 +02:30')", "xs:dateTime:1994-06-06T04:59:35Z"},
      {"parse-ietf-date('6 Jun 94 07:29:35 -5')", "xs:dateTime:1994-06-06T12:29:35Z"},
      {"parse-ietf-date('Mon, 1 Jan 2029 00:00 EST')", "xs:dateTime:2029-01-01T05:00:00Z"},
      // Two-digit years are years of the 1900s.
      {"parse-ietf-date('1 Jan 29 00:00')", "xs:dateTime:1929-01-01T00:00:00Z"},
      {"parse-ietf-date('32 Jan 2020 10:00')", "<null: FORG0010: parse-ietf-date: not a date of the internet date grammar>"},
      {"parse-ietf-date('1 Foo 2020 10:00')", "<null: FORG0010: parse-ietf-date: not a date of the internet date grammar>"},
      {"parse-ietf-date('1 Jan 2020 10:00 +05:3')", "<null: FORG0010: parse-ietf-date: not a date of the internet date grammar>"},
      {"parse-ietf-date('1 Jan 2020 10:00:00.123456789012345')", "xs:dateTime:2020-01-01T10:00:00.123456789012345Z"},
  };
  // The parse-ietf-date rows come out in UTC, so an offset is subtracted: 07:29:35 at +0200
  // becomes 05:29:35Z, the bare -5 counts as hours and gives 12:29:35Z, and EST midnight becomes
  // 05:00:00Z. The weekday name is not checked against the date, since 6 June 1994 was a Monday
  // and the row saying Wed still parses. All rows run on one EvalDoc, so good rows are also
  // evaluated after failed ones, and the streamed expression tells which row broke.
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

// The clock functions agree on one instant throughout one evaluation.
TEST(DateTimeFunctions, ClockIsOneInstantPerEvaluation) {
  EvalDoc d("<r/>");
  // The loop over 20000 integers puts work between the two readings of the clock, and its last
  // item, 20000, counts as true in the condition. Characters 1 to 10 of the dateTime text are the
  // date and characters 12 to 19 the hh:mm:ss part, with the T at 11 skipped, so all three clock
  // functions are compared on the same instant.
  std::string same = d.str(
      "let $a := current-dateTime() return "
      "(for $i in 1 to 20000 return $i)[last()] and $a = current-dateTime() and "
      "substring(string($a), 1, 10) = substring(string(current-date()), 1, 10) and "
      "substring(string($a), 12, 8) = substring(string(current-time()), 1, 8)");
  EXPECT_EQ(same, "true");
  // A second evaluation may read a later instant, so only the shape of its text is checked here
  // and not its value against the first.
  std::string now = d.str("current-dateTime()");
  // Twenty characters are ten for the date, the T, eight for the time and the Z, which leaves no
  // room for fractional seconds. The size is asserted because the checks below index into the
  // string.
  ASSERT_EQ(now.size(), 20u) << now;
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now.back(), 'Z');
}

// current-dateTime() is an xs:dateTimeStamp, which stays an xs:dateTime
// to every operation that takes one.
TEST(DateTimeFunctions, CurrentDateTimeIsADateTimeStamp) {
  EvalDoc d("<r/>");
  // The rows cover the type test, comparison, subtraction, addition, component access, formatting
  // and casting. Subtraction binds tighter than gt, so the fourth row compares the resulting
  // duration with PT0S. The sum with P1D is only required to be an xs:dateTime, not a stamp. The
  // rows that compare with the year 2000 rely on the machine's clock being set later than that.
  const char *cases[] = {
      "current-dateTime() instance of xs:dateTimeStamp",
      "current-dateTime() instance of xs:dateTime",
      "current-dateTime() gt xs:dateTime('2000-01-01T00:00:00Z')",
      "current-dateTime() - xs:dateTime('2000-01-01T00:00:00Z') gt xs:dayTimeDuration('PT0S')",
      "(current-dateTime() + xs:dayTimeDuration('P1D')) instance of xs:dateTime",
      "year-from-dateTime(current-dateTime()) ge 2000",
      "format-dateTime(current-dateTime(), '[Y0001]') castable as xs:integer",
      "xs:date(current-dateTime()) = current-date()",
  };
  for (const char *expr : cases) EXPECT_EQ(d.str(expr), "true") << expr;
}

// Instants are seconds counted from the start of 1970 in UTC. The value -1 has to round down to
// the day before: division that truncates towards zero would put it on 1970-01-01. 951782400 is
// midnight of day 11016, 29 February 2000, and adding 86399 reaches the last second of that day,
// which must not spill into March. 3661 is 3600 + 60 + 1, hence 01:01:01.
TEST(DateTimeLexical, ClockTexts) {
  // This must stay an array, because the call below passes its capacity with sizeof.
  char out[48];
  const struct {
    int64_t instant;
    DateTimeKind kind;
    const char *expected;
  } cases[] = {
      {0, DateTimeKind::DateTime, "1970-01-01T00:00:00Z"},
      {-1, DateTimeKind::DateTime, "1969-12-31T23:59:59Z"},
      {951782400 + 86399, DateTimeKind::Date, "2000-02-29Z"},
      {3661, DateTimeKind::Time, "01:01:01Z"},
  };
  for (const auto &c : cases) {
    // The buffer is reused without clearing, so each call has to write its own terminator. The
    // date text has 11 characters and follows one of 20, and without a terminator the tail of the
    // earlier text would still be there for the comparison to read.
    dt_clock_text(c.instant, c.kind, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.instant;
  }
}

TEST(DateTimeFunctions, SurviveAllocationFailures) {
  // The document is built before the helper starts, so parsing it is not among the allocations
  // that are made to fail.
  EvalDoc d("<r/>");
  // The list mixes functions that build their text in different ways: adjusting a timezone,
  // parsing a date, writing a duration, and writing an integer both as grouped digits and as
  // words, each with the ordinal modifier. It is handed over as an array with no separate count,
  // so a new row needs no other change.
  const char *exprs[] = {"format-date('2002-12-31', '[FNn], [D] [MNn] [Y]')",
                         "adjust-dateTime-to-timezone('2002-03-07T10:00:00-07:00')",
                         "parse-ietf-date('Wed, 06 Jun 1994 07:29:35 GMT')", "timezone-from-time('10:00:00Z')",
                         "format-dateTime('2006-01-30T09:05:03.456-05:30', '[FNn] [Dwo] [MN,3-3] [YI] [f01] [z] [h]"
                         " [PN]', 'de', 'AH', ())",
                         "format-integer(1234567, '#,##0;o')", "format-integer(1234567, 'Ww;o')"};
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
