// Value comparisons (eq, ne, lt, le, gt, ge) by the operands' types: dates
// and times as instants with the implicit zone (UTC) for those without one,
// durations by months and seconds, binaries by octets, XPTY0004 for types
// that do not compare or are not ordered, the empty sequence for an empty
// operand. The table's answers were checked against Saxon-HE; the generated
// cases check instants against the C++ calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "value_rows.h"
#include "support/seeded_rng.h"

namespace {

using valuerows::Row;
using valuerows::value_of;

TEST(ValueComparisonTypes, Table) {
  const Row rows[] = {
      {"xs:time('14:00:00-12:00') eq xs:time('02:00:00')", "false"},
      {"xs:time('14:00:00-12:00') gt xs:time('02:00:00')", "true"},
      {"xs:time('23:00:00+01:00') eq xs:time('22:00:00')", "true"},
      {"xs:time('00:00:00') eq xs:time('24:00:00')", "true"},
      {"xs:time('12:00:00.5') lt xs:time('12:00:00.45')", "false"},
      {"xs:dateTime('2000-01-01T00:00:00+14:00') lt xs:dateTime('1999-12-31T12:00:00')", "true"},
      {"xs:dateTime('1999-12-31T24:00:00') eq xs:dateTime('2000-01-01T00:00:00')", "true"},
      {"xs:dateTime('2000-01-01T00:00:00Z') eq xs:dateTime('2000-01-01T00:00:00')", "true"},
      {"xs:dateTime('-0001-12-31T23:00:00-01:00') eq xs:dateTime('0000-01-01T00:00:00Z')", "true"},
      {"xs:date('2000-01-01+05:00') lt xs:date('2000-01-01')", "true"},
      {"xs:date('2000-01-01-12:00') gt xs:date('2000-01-01+12:00')", "true"},
      {"xs:date('2000-03-01') gt xs:date('2000-02-29')", "true"},
      {"xs:gYear('2008') eq xs:gYear('2008Z')", "true"},
      {"xs:gYear('2008+01:00') eq xs:gYear('2008')", "false"},
      {"xs:gMonthDay('--12-31-14:00') eq xs:gMonthDay('--12-31+10:00')", "false"},
      {"xs:gDay('---01') ne xs:gDay('---01Z')", "false"},
      {"xs:gYear('2008') lt xs:gYear('2009')", "error:XPTY0004"},
      {"xs:gMonth('--01') gt xs:gMonth('--02')", "error:XPTY0004"},
      {"xs:dateTime('2000-01-01T00:00:00') eq xs:date('2000-01-01')", "error:XPTY0004"},
      {"xs:time('12:00:00') lt xs:date('2000-01-01')", "error:XPTY0004"},
      {"xs:duration('P1Y') eq xs:yearMonthDuration('P12M')", "true"},
      {"xs:duration('P1D') eq xs:dayTimeDuration('PT24H')", "true"},
      {"xs:duration('P0D') eq xs:yearMonthDuration('P0M')", "true"},
      {"xs:duration('P1M') ne xs:dayTimeDuration('P30D')", "true"},
      {"xs:duration('P1Y') lt xs:duration('P2Y')", "error:XPTY0004"},
      {"xs:yearMonthDuration('P1Y') lt xs:yearMonthDuration('P13M')", "true"},
      {"xs:dayTimeDuration('PT61M') gt xs:dayTimeDuration('PT1H')", "true"},
      {"xs:yearMonthDuration('P1Y') lt xs:dayTimeDuration('P400D')", "error:XPTY0004"},
      {"xs:hexBinary('0F') lt xs:hexBinary('0F00')", "true"},
      {"xs:hexBinary('ff') eq xs:hexBinary('FF')", "true"},
      {"xs:base64Binary('AQI=') lt xs:base64Binary('AQM=')", "true"},
      {"xs:base64Binary('/w==') gt xs:base64Binary('AAAA')", "true"},
      {"xs:hexBinary('01') eq xs:base64Binary('AQ==')", "error:XPTY0004"},
      {"true() gt false()", "true"},
      {"true() eq 1", "error:XPTY0004"},
      {"xs:untypedAtomic('1') eq 1", "error:XPTY0004"},
      {"xs:untypedAtomic('abc') eq 'abc'", "true"},
      {"xs:anyURI('http://a/') eq 'http://a/'", "true"},
      {"'a' lt 'b'", "true"},
      {"'abc' lt xs:NCName('abd')", "true"},
      {"xs:QName('xml:lang') eq xs:QName('xml:lang')", "true"},
      {"xs:QName('a') lt xs:QName('b')", "error:XPTY0004"},
      {"(1, 2) eq 1", "error:XPTY0004"},
      {"count(() eq 1)", "0"},
      {"count(1 eq ())", "0"},
      {"1 eq 1.0", "true"},
      {"xs:float(0.1) eq 0.1", "true"},
  };
  valuerows::expect_rows(rows);
}

struct Instant {
  std::string text;
  long long seconds;      // since 1970 in UTC, the implicit zone applied
  long long time_of_day;  // the time alone in UTC on the reference day, not wrapped
};

// A random dateTime near a day boundary, with or without a zone.
Instant random_date_time(qv_test::Rng &rng) {
  using namespace std::chrono;
  int y = 1999 + static_cast<int>(rng.below(3)), m = 1 + static_cast<int>(rng.below(12));
  int d = 1 + static_cast<int>(rng.below(28)), h = static_cast<int>(rng.below(3)) * 11;
  int zone = static_cast<int>(rng.below(5)) - 1;  // -1: none; else hours east, halves and negatives mixed in
  int zone_minutes = zone < 0 ? 0 : (zone * 210 - 420);
  char text[64];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:30:00", y, m, d, h);
  if (zone >= 0) {
    int z = zone_minutes < 0 ? -zone_minutes : zone_minutes;
    std::snprintf(text + n, sizeof text - n, "%c%02d:%02d", zone_minutes < 0 ? '-' : '+', z / 60, z % 60);
  }
  sys_days date{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
  long long seconds = date.time_since_epoch().count() * 86400LL + h * 3600LL + 1800 - zone_minutes * 60LL;
  return {text, seconds, h * 3600LL + 1800 - zone_minutes * 60LL};
}

TEST(ValueComparisonTypes, GeneratedDateTimesAgainstTheCalendar) {
  qv_test::Rng rng{3172};
  xptest::DocPtr doc = xptest::parse("<r/>");
  const char *operators[] = {"eq", "ne", "lt", "le", "gt", "ge"};
  for (int n = 0; n < 300; ++n) {
    Instant a = random_date_time(rng), b = rng.below(3) == 0 ? a : random_date_time(rng);
    for (int k = 0; k < 6; ++k) {
      long long x = a.seconds, y = b.seconds;
      bool want = k == 0 ? x == y : k == 1 ? x != y : k == 2 ? x < y : k == 3 ? x <= y : k == 4 ? x > y : x >= y;
      std::string expression = "xs:dateTime('" + a.text + "') " + operators[k] + " xs:dateTime('" + b.text + "')";
      EXPECT_EQ(value_of(doc.get(), expression), want ? "true" : "false") << expression;
    }
    // The time of day alone compares on the reference day 1972-12-31, so a
    // zone may move it to the day before or after.
    long long x = a.time_of_day, y = b.time_of_day;
    std::string expression = "xs:time('" + a.text.substr(11) + "') lt xs:time('" + b.text.substr(11) + "')";
    EXPECT_EQ(value_of(doc.get(), expression), x < y ? "true" : "false") << expression;
    expression = "xs:time('" + a.text.substr(11) + "') eq xs:time('" + b.text.substr(11) + "')";
    EXPECT_EQ(value_of(doc.get(), expression), x == y ? "true" : "false") << expression;
  }
}

}  // namespace
