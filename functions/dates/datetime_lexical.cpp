// Writing and reading the texts of the date and time functions.
#include "functions/dates/datetime_lexical.h"
#include "functions/dates/datetime_picture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/number_text.h"

namespace {

// Turns moments and durations given as text or as a clock instant into lexical text or single
// numbers. The clock text and the timezone shift both reduce a moment to one count of seconds,
// split it into day and time of day by floor_div, and get the date from h_civil_from_days. The
// readers parse their text afresh on each call, so no state is shared. Results go into the
// caller's buffer, except a formatted picture, which is returned as a string.
constexpr int64_t kMaxTimezoneMinutes = 14 * 60;

// Rounds toward minus infinity where C++ division truncates toward zero. Instant -1 thus falls on
// day -1 with 86399 seconds left, which is 23:59:59 of 1969-12-31.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "Z" for offset 0, else "+hh:mm" / "-hh:mm".
void zone_text(int64_t minutes, char (&out)[48]) {
  if (minutes == 0) {
    std::snprintf(out, sizeof out, "Z");
    return;
  }
  // The sign is written apart, so -90 divides as 90 and becomes "-01:30".
  int64_t m = minutes < 0 ? -minutes : minutes;
  std::snprintf(out, sizeof out, "%c%02lld:%02lld", minutes < 0 ? '-' : '+', static_cast<long long>(m / 60),
                static_cast<long long>(m % 60));
}

// The year with at least four digits, "-" before a negative one.
void year_text(int64_t year, char (&out)[24]) {
  // The minus sign stays outside the four-digit padding: year -44 becomes "-0044".
  std::snprintf(out, sizeof out, "%s%04lld", year < 0 ? "-" : "", static_cast<long long>(year < 0 ? -year : year));
}

// ".ddd" of the fraction of the seconds, trailing zeros removed; "" when
// the seconds are whole.
void fraction_text(double seconds, char (&out)[16]) {
  out[0] = '\0';
  if (!std::isfinite(seconds)) return;
  double frac = seconds - std::floor(seconds);
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, frac, std::chars_format::fixed, 9).ptr;
  size_t n = static_cast<size_t>(end - digits);
  if (n < 3 || digits[0] != '0') return;  // rounds up to 1.000000000: no fraction left
  while (n > 2 && digits[n - 1] == '0') --n;
  // Only "0." remains, so the seconds were whole; 0.25 would have left "0.25" and gives ".25".
  if (n == 2) return;
  std::snprintf(out, sizeof out, ".%.*s", static_cast<int>(n - 2), digits + 2);
}

}  // namespace

void dt_clock_text(int64_t instant, DateTimeKind kind, char *out, size_t size) {
  int64_t day = floor_div(instant, 86400);
  int64_t rest = instant - day * 86400;
  int64_t y = 0, m = 0, d = 0;
  h_civil_from_days(day, &y, &m, &d);
  char year[24];
  year_text(y, year);
  long long hh = rest / 3600, mm = rest % 3600 / 60, ss = rest % 60;
  switch (kind) {
    case DateTimeKind::DateTime:
      std::snprintf(out, size, "%s-%02lld-%02lldT%02lld:%02lld:%02lldZ", year, static_cast<long long>(m),
                    static_cast<long long>(d), hh, mm, ss);
      break;
    case DateTimeKind::Date:
      std::snprintf(out, size, "%s-%02lld-%02lldZ", year, static_cast<long long>(m), static_cast<long long>(d));
      break;
    case DateTimeKind::Time:
      std::snprintf(out, size, "%02lld:%02lld:%02lldZ", hh, mm, ss);
      break;
  }
}

// Reads a day-time duration of hours and minutes as signed minutes: "-PT5H30M" gives -330. On
// failure the output is left unwritten.
bool dt_timezone_minutes(const char *text, int64_t *minutes) {
  const char *p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  if (p[0] != 'P' || p[1] != 'T') return false;
  p += 2;
  double hours = 0, mins = 0, secs = 0;
  while (*p) {
    size_t used = 0;
    double v = xpath_read_double(p, &used);
    // Requiring a digit or point first refuses a sign inside the duration, as in "PT-5H".
    if (used == 0 || !(is_digit(*p) || *p == '.')) return false;
    p += used;
    if (*p == 'H') hours = std::trunc(v);
    else if (*p == 'M') mins = std::trunc(v);
    else if (*p == 'S') secs = v;
    else return false;
    ++p;
  }
  // Zero seconds pass, so "PT0S" is accepted as offset 0.
  if (secs != 0) return false;
  double total = hours * 60 + mins;
  // Written as a negated comparison so that a NaN total is refused as well.
  if (!(total <= static_cast<double>(kMaxTimezoneMinutes))) return false;
  *minutes = static_cast<int64_t>(negative ? -total : total);
  return true;
}

bool dt_adjust_to_timezone(const char *value, DateTimeKind kind, bool has_target, int64_t target_minutes, char *out,
                           size_t size) {
  XPathDateTimeParts p;
  if (!h_dt_parse_parts(value, &p)) return false;
  // A dateTime text passed as a date keeps its time in the result.
  if (kind == DateTimeKind::Date && std::strchr(value, 'T') != nullptr) kind = DateTimeKind::DateTime;
  // Only a value with a timezone moved to another one shifts its clock; a
  // value without one takes the target as it stands, and an absent target
  // drops the timezone and keeps the local clock.
  int64_t target = has_target ? target_minutes : (p.has_tz ? p.tz_offset : 0);
  // With no timezone of its own, or with no target, own equals target and the clock does not move.
  // Otherwise the difference is added: 10:00 at +01:00 moved to -05:00 shifts by -360 minutes to
  // 04:00.
  int64_t own = p.has_tz ? p.tz_offset : target;
  // A time has no date, so it starts from day 0 and a carry past midnight is dropped: 01:00Z moved
  // to -05:00 prints 20:00.
  int64_t day = kind == DateTimeKind::Time ? 0 : h_days_from_civil(p.year, p.month, p.day);
  double whole = std::floor(p.seconds);
  // Bounds the seconds before the cast below, which is undefined for values int64_t cannot hold.
  if (!std::isfinite(whole) || std::fabs(whole) > 1e12) return false;
  int64_t total = 86400 * day + 3600 * static_cast<int64_t>(p.hour) +
                  60 * (static_cast<int64_t>(p.minute) + target - own) + static_cast<int64_t>(whole);
  int64_t d = floor_div(total, 86400);
  int64_t rest = total - 86400 * d;
  int64_t y = 0, m = 0, dd = 0;
  h_civil_from_days(d, &y, &m, &dd);
  char zone[48] = "";
  if (has_target) zone_text(target, zone);
  char year[24], fraction[16];
  year_text(y, year);
  // The shift is in whole minutes, so the fraction can be taken from the parsed seconds unchanged.
  fraction_text(p.seconds, fraction);
  long long hh = rest / 3600, mm = rest % 3600 / 60, ss = rest % 60;
  switch (kind) {
    case DateTimeKind::DateTime:
      std::snprintf(out, size, "%s-%02lld-%02lldT%02lld:%02lld:%02lld%s%s", year, static_cast<long long>(m),
                    static_cast<long long>(dd), hh, mm, ss, fraction, zone);
      break;
    case DateTimeKind::Date:
      std::snprintf(out, size, "%s-%02lld-%02lld%s", year, static_cast<long long>(m), static_cast<long long>(dd), zone);
      break;
    case DateTimeKind::Time:
      std::snprintf(out, size, "%02lld:%02lld:%02lld%s%s", hh, mm, ss, fraction, zone);
      break;
  }
  return true;
}

char *dt_format_picture(const char *value, const char *picture, bool *parsed) {
  XPathDateTimeParts p;
  *parsed = h_dt_parse_parts(value, &p) != 0;
  DtPictureError error{};
  char *text = dt_picture_format(value, dt_kind_of(value), *parsed ? picture : "", "", "", &error);
  // A null without an error code is passed on to the caller as null.
  if (text == nullptr && error.code != nullptr) {
    // A picture the formatter refuses writes nothing.
    text = qv::rt_strdup("");
  }
  return text;
}

namespace {

// A component of a duration in its normalised form: months carry into
// years, seconds into minutes, hours and days, as the value space has them.
double duration_component(const char *p, int field) {
  // Skips "P" or "-P", which dt_component has already checked.
  bool negative = *p == '-';
  p += negative ? 2 : 1;
  double months = 0, seconds = 0;
  bool in_time = false;
  while (*p) {
    if (*p == 'T') {
      in_time = true;
      ++p;
      continue;
    }
    size_t used = 0;
    double v = xpath_read_double(p, &used);
    if (used == 0) break;
    p += used;
    char designator = *p;
    if (designator == '\0') break;
    ++p;
    // M means months before the T and minutes after it.
    if (!in_time && designator == 'Y') months += 12 * v;
    else if (!in_time && designator == 'M') months += v;
    else if (!in_time && designator == 'D') seconds += 86400 * v;
    else if (in_time && designator == 'H') seconds += 3600 * v;
    else if (in_time && designator == 'M') seconds += 60 * v;
    else if (in_time && designator == 'S') seconds += v;
  }
  // "PT90.5S" splits into 90 whole seconds and 0.5, giving 1 minute and 30.5 seconds.
  double whole = std::floor(seconds);
  double values[] = {std::floor(whole / 86400), std::floor(std::fmod(whole, 86400) / 3600),
                     std::floor(std::fmod(whole, 3600) / 60), std::round((std::fmod(whole, 60) + (seconds - whole)) * 1e9) / 1e9,
                     std::floor(months / 12), std::fmod(months, 12)};
  // The order of the table follows fields 7 to 12, so field must lie in that range.
  double v = values[field - 7];
  // The test for zero avoids returning negative zero.
  return negative && v != 0 ? -v : v;
}

}  // namespace

// Fields 1 to 6 belong to dates and times, 7 to 12 to durations. A field of the other group gives
// 0, as does text that does not parse.
double dt_component(const char *text, int field) {
  const char *p = text;
  bool negative = *p == '-';
  if (p[negative ? 1 : 0] == 'P') return field < 7 ? 0 : duration_component(p, field);
  XPathDateTimeParts parts;
  if (!h_dt_parse_parts(text, &parts)) return 0;
  switch (field) {
    case 1: return parts.year;
    case 2: return parts.month;
    case 3: return parts.day;
    case 4: return parts.hour;
    case 5: return parts.minute;
    case 6: return parts.seconds;
    default: return 0;
  }
}

// Returns -1 for unparsable text, 0 for a value without a timezone and 1 once out is written; out
// is untouched in the first two cases.
int dt_timezone_text(const char *value, char *out, size_t size) {
  XPathDateTimeParts p;
  if (!h_dt_parse_parts(value, &p)) return -1;
  if (!p.has_tz) return 0;
  if (p.tz_offset == 0) {
    std::snprintf(out, size, "PT0S");
    return 1;
  }
  int64_t m = p.tz_offset < 0 ? -p.tz_offset : p.tz_offset;
  const char *sign = p.tz_offset < 0 ? "-" : "";
  // Minutes appear only when there are some: 330 gives "PT5H30M" and -300 gives "-PT5H".
  if (m % 60 != 0)
    std::snprintf(out, size, "%sPT%lldH%lldM", sign, static_cast<long long>(m / 60), static_cast<long long>(m % 60));
  else
    std::snprintf(out, size, "%sPT%lldH", sign, static_cast<long long>(m / 60));
  return 1;
}

