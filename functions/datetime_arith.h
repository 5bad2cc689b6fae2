// Date, time and dateTime values as lexical text: taking them apart, day
// numbers of the proleptic Gregorian calendar, and shifting a value by a
// day-time duration (seconds) or a year-month duration (months). Everything
// works on the caller's stack; nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>

struct XPathDateTimeParts {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  double seconds;
  int64_t tz_offset;  // minutes east of UTC
  int has_tz;
};

// 1 when the text has the shape of a date ("%d-%d-%d", optionally with a
// "T%d:%d:%f" time read as far as it goes), or of a time ("%d:%d:%f");
// the timezone comes from the end of the text. All outputs are zeroed first.
int h_dt_parse(const char *text, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
               int32_t *minute, double *seconds, int64_t *tz_offset, int *has_tz);
int h_dt_parse_parts(const char *text, XPathDateTimeParts *parts);

// Day 0 is 1970-01-01; astronomical years (year 0 precedes year 1).
int64_t h_days_from_civil(int64_t year, int64_t month, int64_t day);
void h_civil_from_days(int64_t days, int64_t *year, int64_t *month, int64_t *day);

// Writes the value shifted by `seconds` (dates move by whole days, times
// wrap at midnight, the timezone stays). 1 on success; 0 when the text does
// not parse or the shift is not a finite count within 2^53 seconds.
int quorvel_dt_shift(const char *lexical, char *out, size_t out_size, double seconds);
// Writes the date or dateTime shifted by whole months, the day clamped to
// the target month's length. 0 when the text does not parse, holds no '-',
// or the count is not finite.
int quorvel_dt_shift_months(const char *lexical, char *out, size_t out_size, double months);
// The xs:yearMonthDuration text of a month count; returns the length of
// the whole text (also when out_size cut it).
int quorvel_dur_format_months(char *out, size_t out_size, double months);
