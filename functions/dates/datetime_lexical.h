// Date and time texts written and read by the date functions: the clock's
// texts, timezone adjustment, picture formatting, component extraction,
// timezone texts and internet date parsing. Everything works on caller
// buffers or returns heap text (qv::rt_free); nothing reads the process
// locale. The parsing of a lexical value itself is h_dt_parse
// (functions/dates/datetime_arith.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "functions/dates/datetime_arith.h"

// Which of the three value kinds a text or function is about.
enum class DateTimeKind { DateTime, Date, Time };

// An instant (whole seconds since 1970-01-01T00:00:00Z) written in UTC as
// "YYYY-MM-DDThh:mm:ssZ", "YYYY-MM-DDZ" or "hh:mm:ssZ".
void dt_clock_text(int64_t instant, DateTimeKind kind, char *out, size_t size);

// A timezone given as a day-time duration ("-"? "PT" then hours, minutes
// and zero seconds) in minutes east of UTC; false when the text is not
// one or lies beyond 14 hours.
bool dt_timezone_minutes(const char *text, int64_t *minutes);

// Writes the value as the same instant in the target offset (with the
// target's timezone written), or in UTC without a timezone when there is no
// target. A value without timezone is read as UTC. The fraction of the
// seconds is kept. False when the value does not parse.
bool dt_adjust_to_timezone(const char *value, DateTimeKind kind, bool has_target, int64_t target_minutes,
                           char *out, size_t size);

// The value formatted by a picture as format-dateTime does it (in English,
// the kind of value read from its text); a picture the formatter refuses
// writes "". *parsed is false (and the result "") when the value does not
// parse. NULL when memory runs out.
char *dt_format_picture(const char *value, const char *picture, bool *parsed);

// Field of a date, time, dateTime or duration text as written (no timezone
// normalisation): 1 year, 2 month, 3 day, 4 hours, 5 minutes, 6 seconds,
// 7 to 10 days, hours, minutes and seconds, 11 years and 12 months of a
// duration (normalised: PT25H has 1 day and 1 hour). 0 when the text has no
// such field.
double dt_component(const char *text, int field);

// The timezone of a value as a day-time duration text ("PT0S", "PT5H30M",
// "-PT5H"): 1 when written, 0 when the value has no timezone, -1 when it
// does not parse.
int dt_timezone_text(const char *value, char *out, size_t size);

// An internet date ("Wed, 06 Jun 1994 07:29:35 GMT", "Sun Nov 6 08:49:37
// 1994", "6 Jun 94 07:29:35.25 +0200") by the grammar of parse-ietf-date,
// written as an xs:dateTime in UTC; false when the text is not one or names
// a day, time or offset that does not exist (functions/dates/ietf_date.cpp).
bool dt_parse_ietf(const char *text, char *out, size_t size);
