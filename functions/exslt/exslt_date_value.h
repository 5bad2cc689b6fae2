// Dates, times and durations as the EXSLT date functions read and write
// them: the XML Schema lexical forms (dateTime, date, time, gYearMonth,
// gYear, gMonthDay, gMonth written "--MM--", gDay), years without a year
// zero, an optional time zone; durations as months, days and seconds.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ExsltDateKind { kDateTime, kDate, kTime, kYearMonth, kYear, kMonthDay, kMonth, kDay };

struct ExsltDate {
  ExsltDateKind kind;
  int64_t year;    // never 0: -1 is the year before 1
  int month;       // 1..12
  int day;         // 1..31
  int hour;        // 0..23
  int minute;      // 0..59
  double second;   // 0 <= second < 60
  bool has_zone;
  int zone;        // minutes east of UTC
};

struct ExsltDuration {
  int64_t months;
  int64_t days;
  double seconds;
};

// Reads one of the forms; false for anything else (surrounding white space
// included) or a field out of range.
bool exslt_parse_date(const char *text, ExsltDate *out);
// Reads "-?P(nY)?(nM)?(nD)?(T(nH)?(nM)?(n(.n)?S)?)?" with at least one part;
// hours, minutes and seconds are counted in seconds.
bool exslt_parse_duration(const char *text, ExsltDuration *out);

// The value written in its kind's form into buf (at least 64 bytes). A
// dateTime always names its zone ("Z" for UTC); other kinds only when
// they have one.
void exslt_format_date(const ExsltDate &date, char *buf, size_t size);
// The duration written "-?PnYnMnDTnHnMnS", leaving out the zero parts;
// "P0D" for none. False when the parts disagree in sign.
bool exslt_format_duration(const ExsltDuration &duration, char *buf, size_t size);

// Days since 1970-01-01 of a proleptic Gregorian date (with the year
// numbering above), and back.
int64_t exslt_days_from_civil(int64_t year, int month, int day);
void exslt_civil_from_days(int64_t days, int64_t *year, int *month, int *day);
bool exslt_leap_year(int64_t year);
int exslt_days_in_month(int64_t year, int month);
