// Lexical checks of XSD values: whether a text is a valid value of a date,
// time, binary or numeric type. Each takes a NUL-terminated text (never
// NULL) and returns 1 when it is valid, else 0.
#pragma once

int xq_valid_gyear(const char *text);
int xq_valid_gyearmonth(const char *text);
int xq_valid_gmonthday(const char *text);
int xq_valid_gday(const char *text);
int xq_valid_gmonth(const char *text);
int xq_valid_date(const char *text);
int xq_valid_datetime(const char *text);
int xq_valid_hex(const char *text);
int xq_valid_base64(const char *text);
// Moves the cursor past an optional time zone: "Z", or '+' or '-' with
// hh:mm (hh at most 14, mm at most 59). 0 for a malformed signed zone.
int xq_valid_tz_opt(const char **cursor);
// Optional white space around a text that a full floating-point parse
// consumes completely; an empty text is not numeric.
int xq_numeric_lexical(const char *text);
