// Date, time and dateTime values as lexical text: taking them apart, day
// numbers of the proleptic Gregorian calendar, and shifting a value by a
// day-time duration (seconds) or a year-month duration (months). Everything
// works on the caller's stack; nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/values/date_services.h"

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

// The shifts and the month-count text the engine's operators call are
// declared with the engine (xpath/values/date_services.h). Beyond what is said
// there: quorvel_dt_shift also answers 0 for a shift that is not a finite
// count within 2^53 seconds, quorvel_dt_shift_months for a month count that
// is not finite, and quorvel_dur_format_months writes "" and answers 0 for
// a count that is not finite; a shifted time keeps its own fraction.
