// Values of the ordered built-in datatypes: reading their lexical forms
// into comparable values and comparing two of them as the datatypes
// define (exact decimals, points in time with or without a time zone,
// durations in their partial order). Pure functions of their arguments.
#pragma once

#include <cstdint>

enum class XsdOrder : uint8_t {
  kNone,  // not ordered: bounds do not apply, equality is by the text
  kDecimal,
  kFloat,
  kDouble,
  kDateTime,
  kDate,
  kTime,
  kGYearMonth,
  kGYear,
  kGMonthDay,
  kGDay,
  kGMonth,
  kDuration,
};

// The order of a built-in type name ("xs:int" reads as decimal,
// "xs:dayTimeDuration" as duration); kNone for NULL or an unordered type.
XsdOrder xsd_order_of(const char *builtin);

// A point in time read from a date/time form: seconds from an arbitrary
// origin (the time zone applied when there is one), the fraction of a
// second as 18 decimal digits, and whether a time zone was written.
struct XsdMoment {
  __int128 seconds;
  uint64_t fraction;
  bool zoned;
};

// Reads a lexical form of a date/time kind (kDateTime to kGMonth) in full:
// false when the text is not one (an impossible day such as 02-30, an hour
// past 24:00:00, a zone beyond 14:00 included).
bool xsd_read_moment(XsdOrder kind, const char *text, XsdMoment *out);
// Reads a duration form; `months_only`/`seconds_only` restrict it to the
// year-month or day-time forms.
bool xsd_duration_valid(const char *text, bool months_only, bool seconds_only);

// Compares two lexical values of one order: -1, 0 or 1, and 2 when the two
// are incomparable (a zoned and an unzoned time too close to tell, durations
// whose order depends on the month lengths, NaN) or either does not read.
int xsd_compare_values(XsdOrder kind, const char *a, const char *b);

// Decimal digits of a decimal value as the totalDigits and fractionDigits
// facets count them (leading and trailing zeros are not significant);
// false when the text is not a decimal.
bool xsd_decimal_digits(const char *text, int64_t *total, int64_t *fraction);
