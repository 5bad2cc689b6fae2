// Reading and writing the EXSLT date, time and duration forms.
#include "functions/exslt/exslt_date_value.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Years beyond this many digits are refused: day numbers stay far inside
// 64 bits.
constexpr int kMaxYearDigits = 12;

// Integer division in C++ rounds towards zero, so one is taken off when the division is inexact
// and the signs differ: floor_div(-1, 400) is -1, not 0. The day arithmetic below needs this to
// get a non-negative remainder before the first era.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The year as counted with a year zero (1 BCE is 0).
int64_t astronomical(int64_t year) { return year < 0 ? year + 1 : year; }
// Undoes astronomical(): 0 becomes -1 and -4 becomes -5, while positive years stay as they are.
int64_t from_astronomical(int64_t year) { return year <= 0 ? year - 1 : year; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly `count` digits.
bool read_fixed(const char *&p, int count, int *out) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_digit(p[i])) return false;
    value = value * 10 + (p[i] - '0');
  }
  p += count;
  *out = value;
  return true;
}

bool read_year(const char *&p, int64_t *out) {
  bool negative = *p == '-';
  if (negative) ++p;
  int digits = 0;
  int64_t value = 0;
  char first = *p;
  for (; is_digit(*p); ++p, ++digits) {
    // Refused before a thirteenth digit is added, so `value` stays below 10^12.
    if (digits == kMaxYearDigits) return false;
    value = value * 10 + (*p - '0');
  }
  // Four digits at least, more only without a leading zero; no year zero.
  if (digits < 4 || value == 0 || (digits > 4 && first == '0')) return false;
  *out = negative ? -value : value;
  return true;
}

// hh:mm:ss(.s+)?
bool read_time(const char *&p, ExsltDate *out) {
  int second = 0;
  if (!read_fixed(p, 2, &out->hour) || *p++ != ':' || !read_fixed(p, 2, &out->minute) || *p++ != ':' ||
      !read_fixed(p, 2, &second))
    return false;
  double fraction = 0, scale = 0.1;
  if (*p == '.') {
    ++p;
    if (!is_digit(*p)) return false;
    for (; is_digit(*p); ++p, scale /= 10) fraction += (*p - '0') * scale;
  }
  out->second = second + fraction;
  // Two digits allow up to 99, so the ranges are checked once everything is read. A second of 60
  // is refused, which keeps ExsltDate's rule that second is below 60.
  return out->hour <= 23 && out->minute <= 59 && out->second < 60;
}

// Z, or +hh:mm / -hh:mm, then the end.
bool read_zone(const char *p, ExsltDate *out) {
  // No zone at all is valid; has_zone then keeps the false that exslt_parse_date set.
  if (*p == '\0') return true;
  out->has_zone = true;
  if (*p == 'Z') return p[1] == '\0';
  if (*p != '+' && *p != '-') return false;
  int sign = *p++ == '-' ? -1 : 1;
  int hours = 0, minutes = 0;
  if (!read_fixed(p, 2, &hours) || *p++ != ':' || !read_fixed(p, 2, &minutes) || *p != '\0') return false;
  if (hours > 23 || minutes > 59) return false;
  // Minutes east of UTC, with the sign applied to the whole offset: "-05:30" gives -(5 * 60 + 30)
  // = -330.
  out->zone = sign * (hours * 60 + minutes);
  // An offset of zero written out counts as no zone when the value is
  // written back; only "Z" names UTC.
  out->has_zone = out->zone != 0;
  return true;
}

// Reads from the year downwards and raises the kind with each further field, so the kind always
// names the last field read. Fields that are not in the text keep the defaults set by
// exslt_parse_date: "2024-05" is a kYearMonth with day 1.
bool parse_year_based(const char *p, ExsltDate *out) {
  if (!read_year(p, &out->year)) return false;
  out->kind = ExsltDateKind::kYear;
  if (*p == '-') {
    ++p;
    if (!read_fixed(p, 2, &out->month) || out->month < 1 || out->month > 12) return false;
    out->kind = ExsltDateKind::kYearMonth;
    if (*p == '-') {
      ++p;
      // The month has already been checked here, which exslt_days_in_month needs because it
      // indexes a table with it. The year decides on 29 February.
      if (!read_fixed(p, 2, &out->day) || out->day < 1 || out->day > exslt_days_in_month(out->year, out->month))
        return false;
      out->kind = ExsltDateKind::kDate;
      if (*p == 'T') {
        ++p;
        if (!read_time(p, out)) return false;
        out->kind = ExsltDateKind::kDateTime;
      }
    }
  }
  return read_zone(p, out);
}

// --MM--, --MM-DD, ---DD.
bool parse_recurring(const char *p, ExsltDate *out) {
  // The caller has seen the two leading hyphens. A third one means a day alone; otherwise a month
  // follows, and what comes after its own hyphen separates "--MM--" from "--MM-DD".
  p += 2;
  if (*p == '-') {
    ++p;
    out->kind = ExsltDateKind::kDay;
    if (!read_fixed(p, 2, &out->day) || out->day < 1 || out->day > 31) return false;
    return read_zone(p, out);
  }
  if (!read_fixed(p, 2, &out->month) || out->month < 1 || out->month > 12 || *p++ != '-') return false;
  if (*p == '-') {
    ++p;
    out->kind = ExsltDateKind::kMonth;
    return read_zone(p, out);
  }
  out->kind = ExsltDateKind::kMonthDay;
  if (!read_fixed(p, 2, &out->day) || out->day < 1 || out->day > 31) return false;
  return read_zone(p, out);
}

// Seconds written with their fraction, the whole part in `width` digits.
void format_seconds(double seconds, int width, char *buf, size_t size) {
  double whole = std::floor(seconds);
  // Without a fraction no decimal point is written. The width pads with zeros: 5 becomes "05" with
  // width 2 (dates) and "5" with width 1 (durations).
  if (seconds == whole) {
    std::snprintf(buf, size, "%0*.0f", width, whole);
    return;
  }
  char fraction[40];
  std::snprintf(fraction, sizeof fraction, "%.14g", seconds - whole);
  const char *point = std::strchr(fraction, '.');
  std::snprintf(buf, size, "%0*.0f%s", width, whole, point ? point : "");
}

// Returns the offset where the next piece goes, so calls can be chained. snprintf reports the
// length it wanted to write, so after truncation the offset may lie at or beyond `size`; the first
// test then turns later calls into no-ops instead of letting size - at wrap around.
size_t append(char *buf, size_t size, size_t at, const char *text) {
  if (at >= size) return at;
  int written = std::snprintf(buf + at, size - at, "%s", text);
  return written < 0 ? at : at + static_cast<size_t>(written);
}

size_t append_zone(char *buf, size_t size, size_t at, int zone) {
  if (zone == 0) return append(buf, size, at, "Z");
  char text[16];
  // The sign is written apart, so hours and minutes are split from the magnitude: -330 gives
  // "-05:30".
  int magnitude = zone < 0 ? -zone : zone;
  std::snprintf(text, sizeof text, "%c%02d:%02d", zone < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return append(buf, size, at, text);
}

}  // namespace

bool exslt_leap_year(int64_t year) {
  // The rule works on the numbering with a year zero, so -1 (astronomical 0) and -5 (astronomical
  // -4) are leap years, and -4 is not.
  int64_t y = astronomical(year);
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int exslt_days_in_month(int64_t year, int month) {
  // `month` must be 1..12; it is used as an index unchecked.
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && exslt_leap_year(year) ? 29 : kDays[month - 1];
}

int64_t exslt_days_from_civil(int64_t year, int month, int day) {
  // Counts years from March, so that a leap day falls at the end of its year: January and February
  // belong to the year before. Eras are blocks of 400 years, each 146097 days long. For
  // 1970-01-01, y is 1969, the era 4, the year of the era 369, the day of the year 306 and the day
  // of the era 135080; 4 * 146097 + 135080 - 719468 gives 0.
  int64_t y = astronomical(year) - (month <= 2);
  const int64_t era = floor_div(y, 400);
  const int64_t year_of_era = y - era * 400;
  // The term (153 * m + 2) / 5 counts the days before month m with March as 0: 0, 31, 61 and so
  // on.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void exslt_civil_from_days(int64_t days, int64_t *year, int *month, int *day) {
  // The inverse of exslt_days_from_civil, through the same March-based eras. Day 0 becomes 719468:
  // era 4, day of era 135080, year of era 369, day of year 306 and month index 10, which is
  // January; the year then gets its 1 back for January and February, giving 1970.
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const int64_t day_of_era = days - era * 146097;
  // Takes the leap days out of the day count before dividing by 365, so that the last day of a
  // leap year does not spill into the next year.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  *day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = from_astronomical(year_of_era + era * 400 + (*month <= 2));
}

bool exslt_parse_date(const char *text, ExsltDate *out) {
  *out = ExsltDate{ExsltDateKind::kDate, 1, 1, 1, 0, 0, 0, false, 0};
  // A negative year has a single hyphen before its digits, so two hyphens can only start a
  // recurring form.
  if (text[0] == '-' && text[1] == '-') return parse_recurring(text, out);
  // A year has at least four digits, so a colon in third place can only be a time. The tests run
  // left to right and stop at the terminator of a short string.
  if (is_digit(text[0]) && is_digit(text[1]) && text[2] == ':') {
    const char *p = text;
    out->kind = ExsltDateKind::kTime;
    return read_time(p, out) && read_zone(p, out);
  }
  return parse_year_based(text, out);
}

bool exslt_parse_duration(const char *text, ExsltDuration *out) {
  *out = ExsltDuration{0, 0, 0};
  const char *p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  // A bare "P" is refused here; an empty text fails on the first test, before the second looks any
  // further.
  if (*p++ != 'P' || *p == '\0') return false;
  constexpr char kDateDesignators[] = "YMD";
  constexpr char kTimeDesignators[] = "HMS";
  const char *designators = kDateDesignators;
  int next = 0;  // index of the next designator allowed
  bool in_time = false, any = false;
  while (*p) {
    // "T" may come once and must be followed by something. It switches to the time designators and
    // starts their order afresh, which is how "M" means months before it and minutes after it.
    if (*p == 'T') {
      if (in_time) return false;
      in_time = true;
      designators = kTimeDesignators;
      next = 0;
      ++p;
      if (*p == '\0') return false;
      continue;
    }
    int64_t whole = 0;
    int digits = 0;
    for (; is_digit(*p); ++p, ++digits) {
      // At most 15 digits, so a part times 12 still fits easily in 64 bits.
      if (digits == 15) return false;
      whole = whole * 10 + (*p - '0');
    }
    double fraction = 0;
    if (*p == '.') {
      // A fraction needs digits on both sides of the point and is only taken for seconds.
      if (!in_time || digits == 0) return false;
      ++p;
      double scale = 0.1;
      if (!is_digit(*p)) return false;
      for (; is_digit(*p); ++p, scale /= 10) fraction += (*p - '0') * scale;
      if (*p != 'S') return false;
    }
    if (digits == 0) return false;
    // Searching from `next` on enforces both order and uniqueness: after "M" in the date part only
    // "D" is found. strchr also finds the terminator when asked for '\0', hence the separate test
    // for a number that ends the text.
    const char *found = std::strchr(designators + next, *p);
    if (*p == '\0' || found == nullptr) return false;
    int index = static_cast<int>(found - designators);
    next = index + 1;
    any = true;
    ++p;
    // Years fold into months, and time parts into seconds: "P1Y2M" gives 14 months, "PT1H30M"
    // gives 5400 seconds.
    if (!in_time) {
      if (index == 0) out->months += whole * 12;
      if (index == 1) out->months += whole;
      if (index == 2) out->days += whole;
    } else {
      constexpr double kScale[] = {3600, 60, 1};
      out->seconds += (static_cast<double>(whole) + fraction) * kScale[index];
    }
  }
  if (!any) return false;
  if (negative) {
    out->months = -out->months;
    out->days = -out->days;
    out->seconds = -out->seconds;
  }
  return true;
}

void exslt_format_date(const ExsltDate &date, char *buf, size_t size) {
  char year[32];
  int64_t magnitude = date.year < 0 ? -date.year : date.year;
  // The sign stands outside the padded number, so that year -44 is written "-0044" with its four
  // digits.
  std::snprintf(year, sizeof year, "%s%04lld", date.year < 0 ? "-" : "", static_cast<long long>(magnitude));
  char part[96];
  char seconds[48];
  format_seconds(date.second, 2, seconds, sizeof seconds);
  bool zone = date.has_zone;
  switch (date.kind) {
    case ExsltDateKind::kDateTime:
      std::snprintf(part, sizeof part, "%s-%02d-%02dT%02d:%02d:%s", year, date.month, date.day, date.hour,
                    date.minute, seconds);
      // A dateTime without a zone is written as UTC; the last line passes 0 for it, which
      // append_zone writes as "Z".
      zone = true;
      break;
    case ExsltDateKind::kDate:
      std::snprintf(part, sizeof part, "%s-%02d-%02d", year, date.month, date.day);
      break;
    case ExsltDateKind::kTime:
      std::snprintf(part, sizeof part, "%02d:%02d:%s", date.hour, date.minute, seconds);
      break;
    case ExsltDateKind::kYearMonth:
      std::snprintf(part, sizeof part, "%s-%02d", year, date.month);
      break;
    case ExsltDateKind::kYear:
      std::snprintf(part, sizeof part, "%s", year);
      break;
    case ExsltDateKind::kMonthDay:
      std::snprintf(part, sizeof part, "--%02d-%02d", date.month, date.day);
      break;
    case ExsltDateKind::kMonth:
      std::snprintf(part, sizeof part, "--%02d--", date.month);
      break;
    case ExsltDateKind::kDay:
      std::snprintf(part, sizeof part, "---%02d", date.day);
      break;
  }
  size_t at = append(buf, size, 0, part);
  if (zone) append_zone(buf, size, at, date.has_zone ? date.zone : 0);
}

bool exslt_format_duration(const ExsltDuration &duration, char *buf, size_t size) {
  constexpr double kDay = 86400;
  // Seconds carried into days, so that they lie in [0, one day).
  double carry = std::floor(duration.seconds / kDay);
  double seconds = duration.seconds - carry * kDay;
  double days = static_cast<double>(duration.days) + carry;
  int64_t months = duration.months;
  // Seconds are no longer negative here, so the sign of days and seconds together can be read from
  // `days` first. One leading "-" has to cover all parts, so one month less one day cannot be
  // written.
  if (((days > 0 || seconds > 0) && months < 0) || (days < 0 && months > 0)) return false;
  if (seconds == 0 && days == 0 && months == 0) {
    std::snprintf(buf, size, "P0D");
    return true;
  }
  bool negative = days < 0 || months < 0;
  if (days < 0) {
    // Turns a negative day count plus positive seconds into one magnitude. For -5400 seconds the
    // carry gave -1 day and 81000 seconds; this makes it 0 days and 5400 seconds, written
    // "-PT1H30M".
    if (seconds != 0) {
      seconds = kDay - seconds;
      days += 1;
    }
    days = -days;
  }
  if (months < 0) months = -months;
  size_t at = append(buf, size, 0, negative ? "-P" : "P");
  char item[64];
  auto put = [&](double value, char designator) {
    // Also skips the negative zero that negating a day count of 0 leaves.
    if (value == 0) return;
    std::snprintf(item, sizeof item, "%.0f%c", value, designator);
    at = append(buf, size, at, item);
  };
  put(static_cast<double>(months / 12), 'Y');
  put(static_cast<double>(months % 12), 'M');
  put(days, 'D');
  // "T" is written only when a time part follows, as exslt_parse_duration refuses a trailing one.
  if (seconds > 0) at = append(buf, size, at, "T");
  put(std::floor(seconds / 3600), 'H');
  // Each fmod drops the unit just written: 5430 leaves 1830 after the hour, then 30 after the 30
  // minutes.
  seconds = std::fmod(seconds, 3600);
  put(std::floor(seconds / 60), 'M');
  seconds = std::fmod(seconds, 60);
  if (seconds > 0) {
    format_seconds(seconds, 1, item, sizeof item);
    at = append(buf, size, at, item);
    append(buf, size, at, "S");
  }
  return true;
}
