// Durations and times: reading, normalising and writing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "xpath/values/duration_time.h"

namespace {

// Each text goes through both readers, and no row is accepted by both. Years count as twelve
// months, so P1Y2M is 14; days and times add up in seconds, so P1DT2H is 86400 + 7200 = 93600.
// P1M3D mixes the two kinds and is refused by both, while P1YT0S still reads as months because its
// time part is zero.
TEST(Durations, YearMonthAndDayTimeReadings) {
  struct Case {
    const char *text;
    int is_months;
    double months;
    int is_seconds;
    double seconds;
  } cases[] = {
      {"P1Y2M", 1, 14, 0, 0},     {"-P1Y", 1, -12, 0, 0},       {"P1M3D", 0, 0, 0, 0},
      {"P0D", 0, 0, 1, 0},        {"P1DT2H", 0, 0, 1, 93600},   {"PT1.5S", 0, 0, 1, 1.5},
      {"P1Y", 1, 12, 0, 0},       {"P1YT0S", 1, 12, 0, 0},      {"-PT1M30S", 0, 0, 1, -90},
      {"PTT1H", 0, 0, 1, 3600},   {"P", 0, 0, 0, 0},            {"PT", 0, 0, 0, 0},
      {"P1W", 0, 0, 0, 0},        {"1Y", 0, 0, 0, 0},           {"P-1Y", 0, 0, 0, 0},
      {"PT1H2D", 0, 0, 0, 0},     {"P1S", 0, 0, 0, 0},          {"PY", 0, 0, 0, 0},
      {"P1Y2MT3H", 0, 0, 0, 0},   {"PT0.000000001S", 0, 0, 1, 1e-9}, {"Pinf Y", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // No row expects -999, so a reader that reports success without storing a value fails the
    // comparison.
    double months = -999, seconds = -999;
    EXPECT_EQ(quorvel_dur_try_months(c.text, &months), c.is_months) << c.text;
    if (c.is_months) {
      EXPECT_EQ(months, c.months) << c.text;
    }
    EXPECT_EQ(quorvel_dur_try_seconds(c.text, &seconds), c.is_seconds) << c.text;
    if (c.is_seconds) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
  EXPECT_EQ(quorvel_dur_try_months(nullptr, nullptr), 0);
}

// The seconds are split into days, hours, minutes and a remainder, with zero parts left out: 90061
// is 86400 + 3600 + 60 + 1, while 86401 goes straight from days to seconds.
TEST(Durations, CanonicalDayTimeText) {
  struct Case {
    double seconds;
    const char *text;
  } cases[] = {
      {0, "PT0S"},           {-0.0, "-PT0S"},       {90061, "P1DT1H1M1S"}, {86400, "P1D"},
      {3600, "PT1H"},        {-1.5, "-PT1.5S"},     {5.0000000001, "PT5S"}, {60, "PT1M"},
      {86401, "P1DT1S"},     {0.25, "PT0.25S"},     {NAN, "PT0S"},         {1e23, "PT0S"},
      {93600, "P1DT2H"},     {3661.5, "PT1H1M1.5S"},
  };
  for (const Case &c : cases) {
    char buffer[64];
    int length = quorvel_dur_format(buffer, sizeof buffer, c.seconds);
    EXPECT_STREQ(buffer, c.text) << c.seconds;
    EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
  }
  // Truncation as snprintf: the length of the whole text, a cut copy.
  char small[5];
  EXPECT_EQ(quorvel_dur_format(small, sizeof small, 90061), 10);
  // Five bytes hold four characters and the terminator.
  EXPECT_STREQ(small, "P1DT");
}

// The offset is subtracted to reach UTC; utc keeps that result, day wraps it into one day.
// 01:00:00+02:00 gives 3600 - 7200 = -3600, hence day 82800; 23:00:00-02:00 gives 90000, hence day
// 3600.
TEST(Times, SecondsOfTheDayInUtc) {
  struct Case {
    const char *text;
    int valid;
    double day;
    double utc;
  } cases[] = {
      {"24:00:00", 1, 0, 0},            {"10:00:00+02:00", 1, 28800, 28800}, {"10:00:00+15:00", 0, 0, 0},
      {"12:00:00Z", 1, 43200, 43200},   {"01:00:00+02:00", 1, 82800, -3600}, {"23:00:00-02:00", 1, 3600, 90000},
      {"10:30:15.5", 1, 37815.5, 37815.5}, {"10:60:00", 0, 0, 0},            {"25:00:00", 0, 0, 0},
      {"10:00", 0, 0, 0},               {"10:00:00Zx", 0, 0, 0},             {"1:00:00", 0, 0, 0},
      {"10:00:00.", 0, 0, 0},           {"10:00:00+02", 0, 0, 0},
  };
  for (const Case &c : cases) {
    double day = -1, utc = -1;
    EXPECT_EQ(quorvel_time_norm_seconds(c.text, &day, &utc), c.valid) << c.text;
    // What a refused text leaves in the outputs is not pinned down.
    if (!c.valid) continue;
    EXPECT_DOUBLE_EQ(day, c.day) << c.text;
    EXPECT_DOUBLE_EQ(utc, c.utc) << c.text;
  }
  // Both outputs are optional: a caller may ask only whether the text is valid.
  EXPECT_EQ(quorvel_time_norm_seconds("10:00:00", nullptr, nullptr), 1);
}

}  // namespace
