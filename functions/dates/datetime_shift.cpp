// Shifting lexical date, time and dateTime values by seconds or months, and
// writing month counts as xs:yearMonthDuration. Seconds are carried as whole
// seconds plus nanoseconds so that a shifted value keeps its own fraction
// (10:00:00.75 shifted by 0.5 s is 10:00:01.25) without the rounding noise
// of a large double sum.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "functions/dates/datetime_arith.h"

namespace {

constexpr double kMaxExactSeconds = 9007199254740992.0;  // 2^53
constexpr int64_t kNanos = 1000000000;
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A finite count of seconds as whole seconds (rounded down) and the
// nanoseconds of its fraction (0..999999999). False when the count is not
// finite or too large to be carried exactly.
bool split_seconds(double value, int64_t *whole, int64_t *nanos) {
  if (!std::isfinite(value) || std::fabs(value) >= kMaxExactSeconds) return false;
  double w = std::floor(value);
  int64_t ns = static_cast<int64_t>(std::llround((value - w) * 1e9));
  *whole = static_cast<int64_t>(w);
  if (ns >= kNanos) {
    *whole += 1;
    ns -= kNanos;
  }
  *nanos = ns;
  return true;
}

// The timezone suffix: "" without timezone, "Z" for offset 0, else
// "+hh:mm" / "-hh:mm"; at most 7 characters.
void timezone_suffix(const XPathDateTimeParts &p, char (&buf)[8]) {
  buf[0] = '\0';
  if (!p.has_tz) return;
  if (p.tz_offset == 0) {
    std::snprintf(buf, sizeof buf, "Z");
    return;
  }
  int64_t magnitude = p.tz_offset < 0 ? -p.tz_offset : p.tz_offset;
  if (magnitude > 5999) magnitude = 5999;  // the parsed form holds two digits of each
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", p.tz_offset < 0 ? '-' : '+',
                static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
}

// Two-digit whole seconds, then '.' and the fraction digits with trailing
// zeros removed when there is a fraction.
void seconds_text(int64_t whole, int64_t nanos, char (&buf)[32]) {
  int n = std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(whole));
  if (nanos == 0 || n < 0 || n > 20) return;
  char digits[10];
  for (int i = 8; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + nanos % 10);
    nanos /= 10;
  }
  int len = 9;
  while (len > 1 && digits[len - 1] == '0') --len;
  buf[n++] = '.';
  std::memcpy(buf + n, digits, static_cast<size_t>(len));
  buf[n + len] = '\0';
}

// "-" for negative years, then at least four digits of the magnitude.
const char *year_sign(int64_t year) { return year < 0 ? "-" : ""; }
long long year_magnitude(int64_t year) { return static_cast<long long>(year < 0 ? -year : year); }

enum class Shape { Time, DateTime, Date };

Shape classify(const char *text) {
  const char *colon = std::strchr(text, ':');
  const char *dash = std::strchr(text, '-');
  if (colon && (!dash || dash > colon)) return Shape::Time;
  return std::strchr(text, 'T') ? Shape::DateTime : Shape::Date;
}

bool is_leap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

}  // namespace

namespace {

// Whole seconds since 1970-01-01T00:00:00Z (of the day, for a time) and the
// fraction of a second.
void instant_of(const XPathDateTimeParts &p, Shape shape, int64_t *whole, double *fraction) {
  double floor_seconds = std::floor(p.seconds);
  int64_t days = shape == Shape::Time ? 0 : h_days_from_civil(p.year, p.month, p.day);
  *whole = days * 86400 + int64_t{p.hour} * 3600 + int64_t{p.minute} * 60 + static_cast<int64_t>(floor_seconds) -
           (p.has_tz ? p.tz_offset * 60 : 0);
  *fraction = p.seconds - floor_seconds;
}

}  // namespace

int quorvel_dt_difference(const char *a, const char *b, double *seconds) {
  XPathDateTimeParts pa, pb;
  if (!h_dt_parse_parts(a, &pa) || !h_dt_parse_parts(b, &pb)) return 0;
  Shape shape = classify(a);
  if (shape != classify(b)) return 0;
  int64_t wa, wb;
  double fa, fb;
  instant_of(pa, shape, &wa, &fa);
  instant_of(pb, shape, &wb, &fb);
  *seconds = static_cast<double>(wa - wb) + (fa - fb);
  return 1;
}

int quorvel_dt_shift(const char *lexical, char *out, size_t out_size, double seconds) {
  XPathDateTimeParts p;
  if (!h_dt_parse_parts(lexical, &p)) return 0;
  int64_t value_whole, value_nanos, shift_whole, shift_nanos;
  if (!split_seconds(p.seconds, &value_whole, &value_nanos)) return 0;
  if (!split_seconds(seconds, &shift_whole, &shift_nanos)) return 0;
  int64_t nanos = value_nanos + shift_nanos;
  int64_t carry = nanos >= kNanos ? 1 : 0;
  nanos -= carry * kNanos;

  char suffix[8];
  timezone_suffix(p, suffix);
  char secs[32];
  int64_t clock = int64_t{p.hour} * 3600 + int64_t{p.minute} * 60 + value_whole + shift_whole + carry;
  switch (classify(lexical)) {
    case Shape::Time: {
      int64_t r = clock % 86400;
      if (r < 0) r += 86400;
      seconds_text(r % 60, nanos, secs);
      std::snprintf(out, out_size, "%02d:%02d:%s%s", static_cast<int>(r / 3600),
                    static_cast<int>(r % 3600 / 60), secs, suffix);
      return 1;
    }
    case Shape::DateTime: {
      int64_t total = 86400 * h_days_from_civil(p.year, p.month, p.day) + clock;
      int64_t d = floor_div(total, 86400);
      int64_t r = total - 86400 * d;
      int64_t y, m, day;
      h_civil_from_days(d, &y, &m, &day);
      seconds_text(r % 60, nanos, secs);
      std::snprintf(out, out_size, "%s%04lld-%02lld-%02lldT%02d:%02d:%s%s", year_sign(y), year_magnitude(y),
                    static_cast<long long>(m), static_cast<long long>(day), static_cast<int>(r / 3600),
                    static_cast<int>(r % 3600 / 60), secs, suffix);
      return 1;
    }
    case Shape::Date: {
      // floor((86400 * days + shift) / 86400): a shift of less than a day
      // backwards moves to the previous day.
      int64_t d = h_days_from_civil(p.year, p.month, p.day) + floor_div(shift_whole, 86400);
      int64_t y, m, day;
      h_civil_from_days(d, &y, &m, &day);
      std::snprintf(out, out_size, "%s%04lld-%02lld-%02lld%s", year_sign(y), year_magnitude(y),
                    static_cast<long long>(m), static_cast<long long>(day), suffix);
      return 1;
    }
  }
  return 0;
}

int quorvel_dt_shift_months(const char *lexical, char *out, size_t out_size, double months) {
  XPathDateTimeParts p;
  if (!h_dt_parse_parts(lexical, &p) || !std::strchr(lexical, '-')) return 0;
  if (!std::isfinite(months) || std::fabs(months) >= kMaxExactSeconds) return 0;
  int64_t k = static_cast<int64_t>(std::trunc(months)) + p.month + 12 * int64_t{p.year} - 1;
  int64_t year = floor_div(k, 12);
  int64_t month = k - 12 * year;
  int64_t length = (month == 1 && is_leap(year)) ? 29 : kMonthDays[month];
  int64_t day = p.day < length ? p.day : length;
  char suffix[8];
  timezone_suffix(p, suffix);
  if (!std::strchr(lexical, 'T')) {
    std::snprintf(out, out_size, "%s%04lld-%02lld-%02lld%s", year_sign(year), year_magnitude(year),
                  static_cast<long long>(month + 1), static_cast<long long>(day), suffix);
    return 1;
  }
  int64_t whole, nanos;
  if (!split_seconds(p.seconds, &whole, &nanos)) return 0;
  char secs[32];
  seconds_text(whole, nanos, secs);
  std::snprintf(out, out_size, "%s%04lld-%02lld-%02lldT%02d:%02d:%s%s", year_sign(year), year_magnitude(year),
                static_cast<long long>(month + 1), static_cast<long long>(day), static_cast<int>(p.hour),
                static_cast<int>(p.minute), secs, suffix);
  return 1;
}

int quorvel_dur_format_months(char *out, size_t out_size, double months) {
  if (!std::isfinite(months) || std::fabs(months) >= kMaxExactSeconds) {
    if (out_size > 0) out[0] = '\0';
    return 0;
  }
  double magnitude = std::fabs(months);
  long long years = static_cast<long long>(magnitude / 12);
  long long rest = static_cast<long long>(magnitude - 12.0 * static_cast<double>(years));
  if (months == 0 || (years == 0 && rest == 0)) return std::snprintf(out, out_size, "P0M");
  const char *sign = months < 0 ? "-" : "";
  if (years != 0 && rest != 0) return std::snprintf(out, out_size, "%sP%lldY%lldM", sign, years, rest);
  if (years != 0) return std::snprintf(out, out_size, "%sP%lldY", sign, years);
  return std::snprintf(out, out_size, "%sP%lldM", sign, rest);
}
