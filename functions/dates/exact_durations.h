// Year-month and day-time durations as exact numbers: a count of months
// and a decimal count of seconds, read from and written to their canonical
// lexical forms. Sums and means of durations stay exact this way.
#pragma once

#include <cstddef>

#include "xpath/front/decimal_value.h"

// The months of "-?P(nY)?(nM)?"; false for another text.
bool exact_duration_months(const char *text, XPathDecimal *months);
// The canonical text of a whole number of months ("P0M" for none); false
// when the count leaves the 64-bit range of year-month durations or has a
// fraction. `out` holds at least 48 bytes.
bool exact_duration_months_text(const XPathDecimal &months, char *out);

// The seconds of "-?P(nD)?(T(nH)?(nM)?(n(.n)?S)?)?"; false for another text
// or one beyond the decimal range.
bool exact_duration_seconds(const char *text, XPathDecimal *seconds);
// The canonical text of a number of seconds ("PT0S" for none); false when
// the days leave the 64-bit range. `out` holds at least 96 bytes.
bool exact_duration_seconds_text(const XPathDecimal &seconds, char *out);
