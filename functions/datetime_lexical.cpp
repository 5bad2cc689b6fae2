// Writing and reading the texts of the date and time functions.
#include "functions/datetime_lexical.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "xpath/number_text.h"

namespace {

constexpr const char *kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
// Starts with Sunday to match the numbering of weekday_of.
constexpr const char *kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// 14 hours, 840 minutes: the largest offset dt_timezone_minutes accepts in either direction.
constexpr int64_t kMaxTimezoneMinutes = 14 * 60;

// Division rounded down, where C++ rounds towards zero. For -1 / 86400 it gives -1 instead of 0,
// so the remainder the callers compute stays within 0..86399 for instants before 1970.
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
  // The sign is written apart from the magnitude, since both the quotient and the remainder of a
  // negative offset would carry it: -330 becomes "-05:30".
  int64_t m = minutes < 0 ? -minutes : minutes;
  std::snprintf(out, sizeof out, "%c%02lld:%02lld", minutes < 0 ? '-' : '+', static_cast<long long>(m / 60),
                static_cast<long long>(m % 60));
}

// The year with at least four digits, "-" before a negative one.
void year_text(int64_t year, char (&out)[24]) {
  // The zero padding applies to the magnitude alone, so year -44 is "-0044" with four full digits.
  std::snprintf(out, sizeof out, "%s%04lld", year < 0 ? "-" : "", static_cast<long long>(year < 0 ? -year : year));
}

// ".ddd" of the fraction of the seconds, trailing zeros removed; "" when
// the seconds are whole.
void fraction_text(double seconds, char (&out)[16]) {
  out[0] = '\0';
  if (!std::isfinite(seconds)) return;
  double frac = seconds - std::floor(seconds);
  char digits[32];
  // Nine fixed decimals after "0.", so 2.25 gives "0.250000000" and, once trimmed, ".25".
  auto end = std::to_chars(digits, digits + sizeof digits, frac, std::chars_format::fixed, 9).ptr;
  size_t n = static_cast<size_t>(end - digits);
  if (n < 3 || digits[0] != '0') return;  // rounds up to 1.000000000: no fraction left
  while (n > 2 && digits[n - 1] == '0') --n;
  // Only "0." is left, so the seconds were whole.
  if (n == 2) return;
  std::snprintf(out, sizeof out, ".%.*s", static_cast<int>(n - 2), digits + 2);
}

// Day 0, 1970-01-01, was a Thursday, number 4 when Sunday is 0. The added 7 lifts the negative
// remainder of earlier days: day -1 gives (-1 + 7 + 4) % 7 = 3, Wednesday.
int weekday_of(int64_t day_number) { return static_cast<int>(((day_number % 7) + 7 + 4) % 7); }

// Appends to a growing output; false when memory runs out.
struct Out {
  // Null until the first add; afterwards the text is kept terminated. There is no destructor, so
  // whoever holds the Out must release data or pass it on.
  char *data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool add(const char *text, size_t n) {
    // The extra byte is for the terminator. Capacity starts at 64 and doubles until the text fits.
    if (length + n + 1 > capacity) {
      size_t grown = capacity ? capacity * 2 : 64;
      while (grown < length + n + 1) grown *= 2;
      // The result goes to its own pointer so that data still names the old block when the
      // allocation fails, and the caller can release it.
      auto *bigger = static_cast<char *>(qv::rt_realloc(data, grown));
      if (bigger == nullptr) return false;
      data = bigger;
      capacity = grown;
    }
    std::memcpy(data + length, text, n);
    length += n;
    data[length] = '\0';
    return true;
  }
  bool add(const char *text) { return add(text, std::strlen(text)); }
};

// One [component] of a picture, cut to its first 15 characters.
bool format_component(const XPathDateTimeParts &p, const char *component, Out *out) {
  char buf[48];
  // The first character picks the field, and the number of characters after it sets the minimum
  // width: "Y0001" is four digits wide, "D01" two and "D" one. With at most 15 characters the
  // width stays below 15, well inside buf.
  char letter = component[0];
  size_t length = std::strlen(component);
  int width = length > 1 ? static_cast<int>(length - 1) : 1;
  // Only the month and the day look at this; for the other letters the characters still count as
  // width.
  bool named = std::strstr(component, "Nn") != nullptr;
  long long number = 0;
  switch (letter) {
    case 'Y': number = p.year; break;
    case 'M':
      // The range test keeps the index inside the table; a month outside 1..12 takes the first
      // name.
      if (named) return out->add(p.month >= 1 && p.month <= 12 ? kMonthNames[p.month - 1] : kMonthNames[0]);
      number = p.month;
      break;
    case 'D':
      if (named) return out->add(kDayNames[weekday_of(h_days_from_civil(p.year, p.month, p.day))]);
      number = p.day;
      break;
    case 'H': number = p.hour; break;
    // Twelve-hour clock: 0 and 12 both show as 12, and 13 shows as 1.
    case 'h': number = p.hour % 12 == 0 ? 12 : p.hour % 12; break;
    case 'm': number = p.minute; break;
    case 's': {
      // The seconds field holds whatever number the text had.
      double whole = std::floor(p.seconds);
      // The bound keeps the cast within long long. NaN fails the comparison as well and shows as
      // 0.
      number = std::fabs(whole) < 1e15 ? static_cast<long long>(whole) : 0;
      break;
    }
    case 'Z': {
      char zone[48];
      zone_text(p.tz_offset, zone);
      return out->add(zone);
    }
    default:
      // An unknown letter puts the component back in its brackets, so "[]" and "[Q1]" come out as
      // they went in.
      std::snprintf(buf, sizeof buf, "[%s]", component);
      return out->add(buf);
  }
  std::snprintf(buf, sizeof buf, "%0*lld", width, number);
  return out->add(buf);
}

// A number of the internet date grammar; false when no digit is there.
bool read_digits(const char *&p, int64_t *value, size_t *count = nullptr) {
  int64_t v = 0;
  size_t n = 0;
  while (is_digit(*p)) {
    // Accumulation stops once the value reaches 100000000, so it never exceeds 999999999 and later
    // products with 3600 stay in range. The remaining digits are still consumed and counted.
    if (v < 100000000) v = v * 10 + (*p - '0');
    ++p;
    ++n;
  }
  if (count) *count = n;
  *value = v;
  return n > 0;
}

// With '-' and ',' among the separators, "06-Nov-1994" reads the same as "06 Nov 1994".
bool is_ietf_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '-'; }
// Lower case is enough, because dt_parse_ietf folds the text before any of these helpers see it.
bool is_letter(char c) { return c >= 'a' && c <= 'z'; }
void skip_separators(const char *&p) {
  while (is_ietf_separator(*p)) ++p;
}

// The month of the first three letters of a run (and the run skipped);
// 0 when they name none.
int read_month(const char *&p) {
  static constexpr const char *kAbbrev[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};
  int month = 0;
  // Three letters decide, and the rest of the run is skipped afterwards, so "nov" and "november"
  // are equal. Without a match p stays where it was, which the probe in dt_parse_ietf relies on.
  for (int i = 0; i < 12 && month == 0; ++i)
    if (std::strncmp(p, kAbbrev[i], 3) == 0) month = i + 1;
  if (month == 0) return 0;
  while (is_letter(*p)) ++p;
  return month;
}

struct IetfTime {
  int64_t hours = 0, minutes = 0, seconds = 0;
  // The fraction is kept as digits and copied to the output, so it is not rounded.
  char fraction[16] = "";
};

bool read_ietf_time(const char *&p, IetfTime *t) {
  if (!read_digits(p, &t->hours) || *p != ':') return false;
  ++p;
  if (!read_digits(p, &t->minutes)) return false;
  if (*p == ':') {
    ++p;
    read_digits(p, &t->seconds);
  }
  if (*p == '.') {
    ++p;
    size_t n = 0;
    // At most 14 digits and the terminator go into the 16 bytes. The digit test after the loop
    // refuses a longer fraction instead of cutting it.
    while (is_digit(p[n]) && n < 14) {
      t->fraction[n] = p[n];
      ++n;
    }
    t->fraction[n] = '\0';
    p += n;
    if (is_digit(*p)) return false;
  }
  return true;
}

// Timezone of an internet date in minutes east of UTC: an offset
// ("+hh", "+hhmm", "+hh:mm"), a zone name, a military letter, or nothing.
bool read_ietf_zone(const char *p, int64_t *offset) {
  static constexpr struct {
    const char *name;
    int64_t minutes;
  } kZones[] = {{"gmt", 0},    {"ut", 0},     {"utc", 0},    {"z", 0},      {"est", -300}, {"edt", -240},
                {"cst", -360}, {"cdt", -300}, {"mst", -420}, {"mdt", -360}, {"pst", -480}, {"pdt", -420}};
  while (*p == ' ' || *p == '\t') ++p;
  *offset = 0;
  // An absent timezone means UTC; *offset is already 0.
  if (*p == '\0') return true;
  // A sign counts as an offset only when a digit follows it.
  if ((*p == '+' || *p == '-') && is_digit(p[1])) {
    bool negative = *p == '-';
    ++p;
    int64_t first = 0, minutes = 0;
    size_t n = 0;
    read_digits(p, &first, &n);
    int64_t hours = 0;
    // The number of digits tells the forms apart. One or two are hours, with optional ":mm"; three
    // or four are hours and minutes run together, so "0530" has first = 530, giving 530 / 100 = 5
    // hours and 530 % 100 = 30 minutes.
    if (n <= 2) {
      hours = first;
      if (*p == ':') {
        ++p;
        size_t m = 0;
        if (!read_digits(p, &minutes, &m) || m != 2) return false;
      }
    } else if (n <= 4) {
      hours = first / 100;
      minutes = first % 100;
    } else {
      return false;
    }
    if (minutes > 59) return false;
    *offset = (negative ? -1 : 1) * (hours * 60 + minutes);
    return true;
  }
  if (is_letter(*p)) {
    char name[8];
    size_t n = 0;
    // A run of more than seven letters is cut, which cannot create a match, as the longest name in
    // the table has three. The comparison is on the whole name, so the order of the table does not
    // matter.
    while (is_letter(p[n]) && n < 7) {
      name[n] = p[n];
      ++n;
    }
    name[n] = '\0';
    for (const auto &zone : kZones)
      if (std::strcmp(zone.name, name) == 0) {
        *offset = zone.minutes;
        return true;
      }
    return n == 1;  // any other military letter reads as UTC
  }
  return false;
}

}  // namespace

void dt_clock_text(int64_t instant, DateTimeKind kind, char *out, size_t size) {
  // Rounding down puts instants before 1970 on the right day: -1 is day -1 with rest 86399, which
  // is 1969-12-31T23:59:59Z.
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

// Reads a day-time duration without days as minutes: "-PT5H30M" is 5 * 60 + 30 = 330, negated to
// -330. The output is written only when the whole text is accepted.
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
    // Looks at the first character of the number, still at p, so a sign or a word is refused even
    // if the number reader took it.
    if (used == 0 || !(is_digit(*p) || *p == '.')) return false;
    p += used;
    if (*p == 'H') hours = std::trunc(v);
    else if (*p == 'M') mins = std::trunc(v);
    else if (*p == 'S') secs = v;
    else return false;
    ++p;
  }
  // An offset is carried in whole minutes, so nonzero seconds have no place in it.
  if (secs != 0) return false;
  double total = hours * 60 + mins;
  // Written as a negated comparison so that NaN is refused too. The sign is applied afterwards, so
  // one test bounds both directions: 841 minutes fails either way.
  if (!(total <= static_cast<double>(kMaxTimezoneMinutes))) return false;
  *minutes = static_cast<int64_t>(negative ? -total : total);
  return true;
}

bool dt_adjust_to_timezone(const char *value, DateTimeKind kind, bool has_target, int64_t target_minutes, char *out,
                           size_t size) {
  XPathDateTimeParts p;
  if (!h_dt_parse_parts(value, &p)) return false;
  // A value with a time part keeps its clock in the result even when it was passed as a date.
  if (kind == DateTimeKind::Date && std::strchr(value, 'T') != nullptr) kind = DateTimeKind::DateTime;
  // Only a value with a timezone moved to another one shifts its clock; a
  // value without one takes the target as it stands, and an absent target
  // drops the timezone and keeps the local clock.
  int64_t target = has_target ? target_minutes : (p.has_tz ? p.tz_offset : 0);
  // For a value without a timezone own equals target, so target - own below is 0 and the clock
  // stands still. Otherwise the difference moves it: 10:00+02:00 to -300 shifts by -300 - 120 =
  // -420 minutes and gives 03:00-05:00.
  int64_t own = p.has_tz ? p.tz_offset : target;
  // A time is placed on day 0 and only the rest of the day is printed, so it wraps at midnight:
  // 01:00Z moved to -05:00 is 20:00-05:00.
  int64_t day = kind == DateTimeKind::Time ? 0 : h_days_from_civil(p.year, p.month, p.day);
  double whole = std::floor(p.seconds);
  // Keeps the cast to an integer defined and the sum below in range.
  if (!std::isfinite(whole) || std::fabs(whole) > 1e12) return false;
  int64_t total = 86400 * day + 3600 * static_cast<int64_t>(p.hour) +
                  60 * (static_cast<int64_t>(p.minute) + target - own) + static_cast<int64_t>(whole);
  // The shift can cross midnight, so the date is rebuilt from the sum: the date 2024-03-10+01:00
  // moved to -05:00 starts six hours earlier and becomes 2024-03-09-05:00.
  int64_t d = floor_div(total, 86400);
  int64_t rest = total - 86400 * d;
  int64_t y = 0, m = 0, dd = 0;
  h_civil_from_days(d, &y, &m, &dd);
  char zone[48] = "";
  if (has_target) zone_text(target, zone);
  char year[24], fraction[16];
  year_text(y, year);
  // Timezones shift by whole minutes, so the fraction can be taken from the original seconds.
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

// The returned text is heap memory that passes to the caller. nullptr means that memory ran out; a
// value that does not parse gives "" with *parsed false, because the loop then never starts.
char *dt_format_picture(const char *value, const char *picture, bool *parsed) {
  XPathDateTimeParts p;
  *parsed = h_dt_parse_parts(value, &p) != 0;
  Out out;
  // Forces the first allocation, so an empty picture returns "" and is not mistaken for a lack of
  // memory.
  if (!out.add("")) return nullptr;
  for (const char *c = picture; *parsed && *c;) {
    // A '[' without a closing ']' is copied as an ordinary character.
    const char *close = *c == '[' ? std::strchr(c + 1, ']') : nullptr;
    bool ok = true;
    if (close == nullptr) {
      ok = out.add(c, 1);
      ++c;
    } else {
      char component[16];
      size_t n = static_cast<size_t>(close - (c + 1));
      if (n > 15) n = 15;
      std::memcpy(component, c + 1, n);
      component[n] = '\0';
      ok = format_component(p, component, &out);
      c = close + 1;
    }
    if (!ok) {
      // Out does not release its buffer itself, so the partial text is released here.
      qv::rt_free(out.data);
      return nullptr;
    }
  }
  return out.data;
}

namespace {

// A component of a duration in its normalised form: months carry into
// years, seconds into minutes, hours and days, as the value space has them.
double duration_component(const char *p, int field) {
  bool negative = *p == '-';
  // dt_component has already checked the 'P', so the sign and the letter can be skipped unseen.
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
    // Reading ends at the first thing that is not a number, and the components before it still
    // count.
    if (used == 0) break;
    p += used;
    char designator = *p;
    if (designator == '\0') break;
    ++p;
    // in_time separates the two meanings of 'M': months before the 'T', minutes after it.
    if (!in_time && designator == 'Y') months += 12 * v;
    else if (!in_time && designator == 'M') months += v;
    else if (!in_time && designator == 'D') seconds += 86400 * v;
    else if (in_time && designator == 'H') seconds += 3600 * v;
    else if (in_time && designator == 'M') seconds += 60 * v;
    else if (in_time && designator == 'S') seconds += v;
  }
  // The whole seconds are split off first, and the fraction returns only in the seconds component.
  // "P1DT26H" is 86400 + 93600 = 180000 seconds, so its days are 2 and its hours 7200 / 3600 = 2.
  double whole = std::floor(seconds);
  // The order is fixed by field - 7: days, hours, minutes, seconds, years, months. Seconds are
  // rounded to nine decimals to drop the binary noise of the subtraction.
  double values[] = {std::floor(whole / 86400), std::floor(std::fmod(whole, 86400) / 3600),
                     std::floor(std::fmod(whole, 3600) / 60), std::round((std::fmod(whole, 60) + (seconds - whole)) * 1e9) / 1e9,
                     std::floor(months / 12), std::fmod(months, 12)};
  double v = values[field - 7];
  // Every component of a negative duration is negative, but a zero one stays 0 and does not become
  // -0.
  return negative && v != 0 ? -v : v;
}

}  // namespace

double dt_component(const char *text, int field) {
  const char *p = text;
  bool negative = *p == '-';
  // A leading 'P', after an optional '-', marks a duration. Asking one for a date field gives 0,
  // as does asking a date for a duration field in the default case below.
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

// Returns 1 with the text written, 0 for a value without a timezone and -1 for one that does not
// parse; out is left alone in the last two cases.
int dt_timezone_text(const char *value, char *out, size_t size) {
  XPathDateTimeParts p;
  if (!h_dt_parse_parts(value, &p)) return -1;
  if (!p.has_tz) return 0;
  if (p.tz_offset == 0) {
    std::snprintf(out, size, "PT0S");
    return 1;
  }
  // The sign belongs before the 'P', so the parts come from the magnitude: -300 gives "-PT5H" and
  // 330 gives "PT5H30M".
  int64_t m = p.tz_offset < 0 ? -p.tz_offset : p.tz_offset;
  const char *sign = p.tz_offset < 0 ? "-" : "";
  if (m % 60 != 0)
    std::snprintf(out, size, "%sPT%lldH%lldM", sign, static_cast<long long>(m / 60), static_cast<long long>(m % 60));
  else
    std::snprintf(out, size, "%sPT%lldH", sign, static_cast<long long>(m / 60));
  return 1;
}

bool dt_parse_ietf(const char *text, char *out, size_t size) {
  char buf[160];
  size_t n = std::strlen(text);
  // The copy has a fixed size, and a longer text is refused instead of being cut.
  if (n >= sizeof buf) return false;
  // The loop runs to i == n so that the terminator is copied too.
  for (size_t i = 0; i <= n; ++i) {
    char c = text[i];
    buf[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const char *p = buf;
  skip_separators(p);
  int64_t day = 0, year = 0;
  size_t year_digits = 0;
  int month = 0;
  IetfTime time;
  bool month_first = false;
  if (is_letter(*p)) {
    // The probe tries a month without moving p. "Nov 6 ..." is month first at once; in "Sun Nov 6
    // ..." the day name is skipped and the letter after it decides, while "Sun, 06 Nov ..."
    // continues with a digit and is day first.
    const char *probe = p;
    if (read_month(probe) != 0) {
      month_first = true;
    } else {
      while (is_letter(*p)) ++p;  // a day name, whatever its letters
      skip_separators(p);
      month_first = is_letter(*p);
    }
  }
  if (month_first) {
    if ((month = read_month(p)) == 0) return false;
    skip_separators(p);
    if (!read_digits(p, &day) || day < 1 || day > 31) return false;
    skip_separators(p);
    // In this order the time stands before the year, so a timezone is looked for only after the
    // year.
    if (!read_ietf_time(p, &time)) return false;
    skip_separators(p);
    if (!read_digits(p, &year, &year_digits)) return false;
  } else {
    if (!read_digits(p, &day) || day < 1 || day > 31) return false;
    skip_separators(p);
    if (!is_letter(*p) || (month = read_month(p)) == 0) return false;
    skip_separators(p);
    if (!read_digits(p, &year, &year_digits)) return false;
    skip_separators(p);
    if (!read_ietf_time(p, &time)) return false;
  }
  // Years of one or two digits get a century: 29 becomes 2029, 30 becomes 1930 and 94 becomes
  // 1994.
  if (year_digits < 3) year += year < 30 ? 2000 : 1900;
  int64_t offset = 0;
  if (!read_ietf_zone(p, &offset)) return false;
  // The offset is minutes east of UTC, so it is subtracted to reach UTC: 08:00 at -300 is 480 +
  // 300 = 780 minutes, 13:00Z. The day can change with it, so the date is computed again from the
  // instant.
  int64_t instant = 86400 * h_days_from_civil(year, month, day) + 3600 * time.hours +
                    60 * (time.minutes - offset) + time.seconds;
  int64_t d = floor_div(instant, 86400);
  int64_t rest = instant - 86400 * d;
  int64_t y = 0, m = 0, dd = 0;
  h_civil_from_days(d, &y, &m, &dd);
  // The offset is whole minutes, so the fraction digits are appended as they were read.
  std::snprintf(out, size, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld%s%sZ", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(dd), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest % 3600 / 60), static_cast<long long>(rest % 60),
                time.fraction[0] ? "." : "", time.fraction);
  return true;
}
