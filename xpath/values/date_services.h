// Date and duration arithmetic the operators use, provided by the function
// library (which owns the calendar code).
#pragma once

#include <cstddef>

// Writes the xs:dateTime, xs:date or xs:time value shifted by the seconds;
// 1 on success, 0 when the text does not parse.
int quorvel_dt_shift(const char *lexical, char *out, size_t out_size, double seconds);
// Writes the xs:date or xs:dateTime value shifted by whole months, the day
// clamped to the target month; 1 on success, 0 when the text does not parse.
int quorvel_dt_shift_months(const char *lexical, char *out, size_t out_size, double months);
// The seconds from `b` to `a`, two xs:dateTime, xs:date or xs:time values of
// the same kind, each on its own timezone (UTC when it has none); 1 on
// success, 0 when a text does not parse or the kinds differ.
int quorvel_dt_difference(const char *a, const char *b, double *seconds);
// The xs:yearMonthDuration text of a month count; returns its length.
int quorvel_dur_format_months(char *out, size_t out_size, double months);
