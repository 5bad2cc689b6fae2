// parse-ietf-date: the grammar of XPath and XQuery Functions and Operators
// 3.1, section 9.9.1, read left to right in one pass (names in any case):
//
//   input     ::= S? (dayname ","? S)? ((datespec S time) | asctime) S?
//   datespec  ::= daynum dsep monthname dsep year
//   asctime   ::= monthname dsep daynum S time S year
//   dsep      ::= S | (S? "-" S?)
//   time      ::= hours ":" minutes (":" seconds)? (S? timezone)?
//   timezone  ::= tzname | tzoffset (S? "(" S? tzname S? ")")?
//   tzoffset  ::= ("+"|"-") tzhours ":"? tzminutes?
//
// with one or two digit days, hours and offset hours, two digit minutes and
// seconds (a fraction after them), and two or four digit years (two digits
// mean the 1900s).
#include <cstdio>
#include <cstring>

#include "functions/dates/datetime_lexical.h"

namespace {

constexpr const char *kIetfDayNames[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
                                     "mon",    "tue",     "wed",       "thu",      "fri",    "sat",      "sun"};
constexpr const char *kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
struct ZoneName {
  const char *name;
  int minutes;
};
// Longer names first, so that "UTC" is not read as "UT".
constexpr ZoneName kZones[] = {{"utc", 0},     {"ut", 0},      {"gmt", 0},     {"est", -300}, {"edt", -240},
                               {"cst", -360},  {"cdt", -300},  {"mst", -420},  {"mdt", -360}, {"pst", -480},
                               {"pdt", -420}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct Reader {
  const char *p;

  bool spaces() {  // S: one or more
    if (!is_space(*p)) return false;
    while (is_space(*p)) ++p;
    return true;
  }
  void optional_spaces() {
    while (is_space(*p)) ++p;
  }
  // A word of the list (any case) not followed by another letter.
  int word(const char *const *words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      size_t n = std::strlen(words[i]);
      size_t k = 0;
      while (k < n && lower(p[k]) == words[i][k]) ++k;
      if (k == n && !is_letter(p[n])) {
        p += n;
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // `min` to `max` digits, not followed by another digit unless `open`.
  bool digits(int min, int max, int *value, int *count = nullptr, bool open = false) {
    int n = 0, v = 0;
    while (n < max && is_digit(p[n])) v = v * 10 + (p[n++] - '0');
    if (n < min || (!open && is_digit(p[n]))) return false;
    p += n;
    *value = v;
    if (count) *count = n;
    return true;
  }
  bool dsep() {
    const char *start = p;
    optional_spaces();
    if (*p == '-') {
      ++p;
      optional_spaces();
      return true;
    }
    return p != start;
  }
};

struct Parsed {
  int day = 0, month = 0, year = 0, hours = 0, minutes = 0, seconds = 0, offset = 0;
  const char *fraction = "";
  int fraction_digits = 0;
};

bool read_zone_name(Reader &r, int *minutes) {
  for (const ZoneName &z : kZones) {
    size_t n = std::strlen(z.name), k = 0;
    while (k < n && lower(r.p[k]) == z.name[k]) ++k;
    if (k == n && !is_letter(r.p[n])) {
      r.p += n;
      *minutes = z.minutes;
      return true;
    }
  }
  return false;
}

bool read_timezone(Reader &r, int *minutes) {
  if (read_zone_name(r, minutes)) return true;
  if (*r.p != '+' && *r.p != '-') return false;
  bool negative = *r.p++ == '-';
  int hours = 0, mins = 0;
  // "+0200": the offset's minutes may follow its hours directly.
  if (!r.digits(1, 2, &hours, nullptr, true)) return false;
  if (*r.p == ':') ++r.p;
  const char *before = r.p;
  if (!r.digits(2, 2, &mins)) {
    r.p = before;
    mins = 0;
  }
  if (hours > 14 || mins > 59 || (hours == 14 && mins > 0)) return false;
  *minutes = (negative ? -1 : 1) * (hours * 60 + mins);
  // An optional zone name in parentheses after an offset.
  const char *after = r.p;
  r.optional_spaces();
  if (*r.p == '(') {
    ++r.p;
    r.optional_spaces();
    int ignored = 0;
    if (!read_zone_name(r, &ignored)) return false;
    r.optional_spaces();
    if (*r.p != ')') return false;
    ++r.p;
  } else {
    r.p = after;
  }
  return true;
}

bool read_time(Reader &r, Parsed *out) {
  if (!r.digits(1, 2, &out->hours) || *r.p != ':') return false;
  ++r.p;
  if (!r.digits(2, 2, &out->minutes)) return false;
  if (*r.p == ':') {
    ++r.p;
    if (!r.digits(2, 2, &out->seconds)) return false;
    if (*r.p == '.') {
      ++r.p;
      out->fraction = r.p;
      while (is_digit(*r.p)) ++r.p;
      out->fraction_digits = static_cast<int>(r.p - out->fraction);
      if (out->fraction_digits == 0) return false;
    }
  }
  // A timezone, after optional space: taken only when one is there.
  const char *before = r.p;
  r.optional_spaces();
  const char *zone_start = r.p;
  if (!read_timezone(r, &out->offset)) {
    if (r.p != zone_start) return false;  // a zone started but broke off
    r.p = before;
  }
  return true;
}

bool read_input(const char *text, Parsed *out) {
  Reader r{text};
  r.optional_spaces();
  if (r.word(kIetfDayNames, sizeof kIetfDayNames / sizeof *kIetfDayNames) >= 0) {
    if (*r.p == ',') ++r.p;
    if (!r.spaces()) return false;
  }
  int year_digits = 0;
  if (is_digit(*r.p)) {
    if (!r.digits(1, 2, &out->day) || !r.dsep()) return false;
    out->month = r.word(kMonths, 12) + 1;
    if (out->month == 0 || !r.dsep()) return false;
    if (!r.digits(2, 4, &out->year, &year_digits) || year_digits == 3) return false;
    if (!r.spaces() || !read_time(r, out)) return false;
  } else {
    out->month = r.word(kMonths, 12) + 1;
    if (out->month == 0 || !r.dsep()) return false;
    if (!r.digits(1, 2, &out->day) || !r.spaces() || !read_time(r, out) || !r.spaces()) return false;
    if (!r.digits(2, 4, &out->year, &year_digits) || year_digits == 3) return false;
  }
  if (year_digits == 2) out->year += 1900;
  r.optional_spaces();
  return *r.p == '\0';
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool dt_parse_ietf(const char *text, char *out, size_t size) {
  Parsed v;
  if (!read_input(text, &v)) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month_days = kDays[v.month - 1] + (v.month == 2 && leap(v.year) ? 1 : 0);
  bool midnight_end = v.hours == 24 && v.minutes == 0 && v.seconds == 0;
  for (int i = 0; midnight_end && i < v.fraction_digits; ++i) midnight_end = v.fraction[i] == '0';
  if (v.day < 1 || v.day > month_days || (v.hours > 23 && !midnight_end) || v.minutes > 59 || v.seconds > 59)
    return false;
  // The same instant in UTC.
  int64_t instant = 86400 * h_days_from_civil(v.year, v.month, v.day) + 3600 * int64_t{v.hours} +
                    60 * (int64_t{v.minutes} - v.offset) + v.seconds;
  int64_t day = instant >= 0 ? instant / 86400 : -((-instant + 86399) / 86400);
  int64_t rest = instant - 86400 * day;
  int64_t y = 0, m = 0, d = 0;
  h_civil_from_days(day, &y, &m, &d);
  int fraction = v.fraction_digits;
  while (fraction > 0 && v.fraction[fraction - 1] == '0') --fraction;
  int written = std::snprintf(out, size, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld%s%.*sZ", static_cast<long long>(y),
                              static_cast<long long>(m), static_cast<long long>(d),
                              static_cast<long long>(rest / 3600), static_cast<long long>(rest % 3600 / 60),
                              static_cast<long long>(rest % 60), fraction > 0 ? "." : "", fraction, v.fraction);
  return written > 0 && static_cast<size_t>(written) < size;
}
