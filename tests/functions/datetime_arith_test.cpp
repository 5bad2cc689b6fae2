// Lexical date/time arithmetic: parsing, day numbers, shifts by seconds and
// months, and year-month duration texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "functions/dates/datetime_arith.h"

namespace {

// The unit of amount depends on the table that holds the row: seconds for quorvel_dt_shift, months
// for quorvel_dt_shift_months. It is a double because both tables include fractional amounts.
struct ShiftCase {
  const char *text;
  double amount;
  const char *expected;
};

TEST(DateTimeShift, SecondsTable) {
  // A bare time wraps at midnight: 00:10:00 less 1200 seconds is 23:50:00. A bare date counts from
  // its midnight and drops the time left over, so 86399 seconds stay on the same day while -1
  // already gives the day before. Years run through 0000 into negatives, and a +00:00 offset is
  // written back as Z.
  const ShiftCase cases[] = {
      {"23:30:00Z", 3600, "00:30:00Z"},
      {"00:10:00", -1200, "23:50:00"},
      {"2020-02-28T23:59:59.25+05:30", 1, "2020-02-29T00:00:00.25+05:30"},
      {"10:00:00.5", 3600, "11:00:00.5"},
      {"2020-01-01", -1, "2019-12-31"},
      {"2020-01-01", 86399, "2020-01-01"},
      {"2020-01-01", 86400, "2020-01-02"},
      {"1969-12-31T23:59:59.5", 0, "1969-12-31T23:59:59.5"},
      {"0001-01-01", -86400, "0000-12-31"},
      {"0000-01-01", -86400, "-0001-12-31"},
      {"-0044-03-15", 86400, "-0044-03-16"},
      {"10:00:00-00:30", 0, "10:00:00-00:30"},
      {"10:00:00+00:00", 60, "10:01:00Z"},
      {"2024-02-28T12:00:00", 86400, "2024-02-29T12:00:00"},
      {"2023-02-28T12:00:00", 86400, "2023-03-01T12:00:00"},
      {"2000-12-31T23:00:00Z", 7200, "2001-01-01T01:00:00Z"},
      {"12345-01-01", 0, "12345-01-01"},
      // A shifted value keeps its own fraction, carried across the second.
      {"10:00:00.75", 0.5, "10:00:01.25"},
      {"10:00:00.75", -1.25, "09:59:59.5"},
      {"2020-01-01T00:00:00.1", 0.2, "2020-01-01T00:00:00.3"},
      {"00:00:00", -0.5, "23:59:59.5"},
  };
  for (const auto &c : cases) {
    char out[64];
    // ASSERT rather than EXPECT, because out is uninitialised and must not be read when the shift
    // is refused.
    ASSERT_EQ(quorvel_dt_shift(c.text, out, sizeof out, c.amount), 1) << c.text;
    EXPECT_STREQ(out, c.expected) << c.text << " + " << c.amount;
  }
}

TEST(DateTimeShift, MonthsTable) {
  // The day is cut to the last one of the target month, so January 31 plus 1 is February 29 in
  // 2020 but 28 in 2021. Going back 15 from 2020-03 crosses two year ends: 2020 * 12 + 2 - 15 =
  // 24227, which is 2018 * 12 + 11, December 2018. A fraction of a month is dropped: 2.9 moves by
  // 2.
  const ShiftCase cases[] = {
      {"2020-01-31", 1, "2020-02-29"},
      {"2021-01-31", 1, "2021-02-28"},
      {"2020-03-15", -15, "2018-12-15"},
      {"2000-02-29T12:00:00Z", 12, "2001-02-28T12:00:00Z"},
      {"1900-01-29", 1, "1900-02-28"},
      {"2000-01-29", 1, "2000-02-29"},
      {"2020-05-31-05:00", 1, "2020-06-30-05:00"},
      {"2020-01-15T08:30:12.5", 2.9, "2020-03-15T08:30:12.5"},
      {"0000-01-15", -1, "-0001-12-15"},
  };
  for (const auto &c : cases) {
    char out[64];
    ASSERT_EQ(quorvel_dt_shift_months(c.text, out, sizeof out, c.amount), 1) << c.text;
    EXPECT_STREQ(out, c.expected) << c.text << " + " << c.amount << " months";
  }
}

TEST(DateTimeShift, RefusedInputs) {
  // One buffer serves all the calls, so the final comparison shows that none of the refusals wrote
  // to it.
  char out[64] = "untouched";
  EXPECT_EQ(quorvel_dt_shift_months("12:00:00", out, sizeof out, 1), 0);
  EXPECT_EQ(quorvel_dt_shift("hello", out, sizeof out, 1), 0);
  EXPECT_EQ(quorvel_dt_shift(nullptr, out, sizeof out, 1), 0);
  EXPECT_EQ(quorvel_dt_shift("12:00", out, sizeof out, 1), 0);
  EXPECT_EQ(quorvel_dt_shift("2020-01-01", out, sizeof out, NAN), 0);
  EXPECT_EQ(quorvel_dt_shift("2020-01-01", out, sizeof out, INFINITY), 0);
  // Finite, but far beyond any 64-bit count of seconds.
  EXPECT_EQ(quorvel_dt_shift("2020-01-01", out, sizeof out, 1e300), 0);
  EXPECT_EQ(quorvel_dt_shift_months("2020-01-01", out, sizeof out, NAN), 0);
  EXPECT_EQ(quorvel_dt_shift("99999999999-01-01", out, sizeof out, 1), 0);  // year beyond 32 bits
  EXPECT_STREQ(out, "untouched");
}

TEST(DateTimeShift, OutputIsCutAndTerminated) {
  // Room for five characters and the terminator. The call still returns 1, so success does not
  // tell the caller that the text fitted.
  char out[6];
  EXPECT_EQ(quorvel_dt_shift("2020-01-01T00:00:00Z", out, sizeof out, 0), 1);
  EXPECT_STREQ(out, "2020-");
}

TEST(DurationFormatMonths, Table) {
  const struct {
    double months;
    const char *expected;
  } cases[] = {{-14, "-P1Y2M"}, {12, "P1Y"}, {5, "P5M"}, {-0.5, "P0M"}, {0, "P0M"}, {14, "P1Y2M"}, {-24, "-P2Y"}};
  for (const auto &c : cases) {
    char out[40];
    // The result is the length without the terminator.
    int n = quorvel_dur_format_months(out, sizeof out, c.months);
    EXPECT_STREQ(out, c.expected) << c.months;
    EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size()));
  }
  char small[3];
  EXPECT_EQ(quorvel_dur_format_months(small, sizeof small, -14), 6);  // whole length, text cut
  EXPECT_STREQ(small, "-P");
}

TEST(DateTimeParse, FieldsAndTimezone) {
  // The same struct is reused without being reset, so the later zero checks on has_tz and year
  // also show that the parser clears what the previous text left there.
  XPathDateTimeParts p;
  ASSERT_EQ(h_dt_parse_parts("2020-1-5T07:08:09.5-05:30", &p), 1);
  EXPECT_EQ(p.year, 2020);
  EXPECT_EQ(p.month, 1);
  EXPECT_EQ(p.day, 5);
  EXPECT_EQ(p.hour, 7);
  EXPECT_EQ(p.minute, 8);
  EXPECT_DOUBLE_EQ(p.seconds, 9.5);
  // The offset is in signed minutes: -(5 * 60 + 30).
  EXPECT_EQ(p.tz_offset, -330);
  EXPECT_EQ(p.has_tz, 1);
  ASSERT_EQ(h_dt_parse_parts("-0044-03-15", &p), 1);
  EXPECT_EQ(p.year, -44);
  EXPECT_EQ(p.has_tz, 0);
  ASSERT_EQ(h_dt_parse_parts("10:00:00Z", &p), 1);
  EXPECT_EQ(p.hour, 10);
  EXPECT_EQ(p.year, 0);
  EXPECT_EQ(p.has_tz, 1);
  ASSERT_EQ(h_dt_parse_parts("2020-01-01T10", &p), 1);  // partial time read stays
  EXPECT_EQ(p.hour, 10);
  EXPECT_EQ(p.minute, 0);
}

TEST(CivilDays, KnownDays) {
  EXPECT_EQ(h_days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(h_days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(h_days_from_civil(0, 3, 1), -719468);
  int64_t y, m, d;
  // A day before 1970 needs division that rounds down; rounding toward zero would misplace it.
  h_civil_from_days(-1, &y, &m, &d);
  EXPECT_EQ(y, 1969);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 31);
  // Round trip across a range that crosses eras on both sides of day 0.
  for (int64_t day = -800000; day <= 800000; day += 997) {
    h_civil_from_days(day, &y, &m, &d);
    // This proves only that the two functions undo each other; the fixed days above tie them to
    // the real calendar.
    EXPECT_EQ(h_days_from_civil(y, m, d), day);
  }
}

}  // namespace
