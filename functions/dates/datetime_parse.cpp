// Splitting a lexical date, time or dateTime into its fields. The scan
// follows the loose shape "%d-%d-%d" / "T%d:%d:%f" / "%d:%d:%f": white space
// before a number is skipped, a sign is accepted, any number of digits is
// read, and text after the last field read is ignored. Numbers are read
// with std::from_chars so the process locale plays no part; a number that
// does not fit its field makes the scan stop there.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "functions/dates/datetime_arith.h"

namespace {

const char *skip_space(const char *p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Reads an optionally signed decimal integer; NULL when none is there.
const char *scan_int(const char *p, int32_t *out) {
  p = skip_space(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char *end = p + std::strlen(p);
  int64_t magnitude = 0;
  auto [next, ec] = std::from_chars(p, end, magnitude);
  if (ec != std::errc() || next == p) return nullptr;
  int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return nullptr;
  *out = static_cast<int32_t>(value);
  return next;
}

// Reads an optionally signed decimal number; NULL when none is there.
const char *scan_double(const char *p, double *out) {
  p = skip_space(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char *end = p + std::strlen(p);
  double value = 0;
  auto [next, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ec != std::errc() || next == p) return nullptr;
  *out = negative ? -value : value;
  return next;
}

const char *expect(const char *p, char c) { return p && *p == c ? p + 1 : nullptr; }

// "%d<sep>%d<sep>%f"-like triple; returns how many fields were read.
int scan_hms(const char *p, int32_t *hour, int32_t *minute, double *seconds) {
  p = scan_int(p, hour);
  if (!p) return 0;
  p = scan_int(expect(p, ':') ? p + 1 : "", minute);
  if (!p) return 1;
  p = expect(p, ':');
  if (!p || !scan_double(p, seconds)) return 2;
  return 3;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void read_timezone(const char *text, int64_t *offset, int *has_tz) {
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == 'Z') {
    *offset = 0;
    *has_tz = 1;
    return;
  }
  if (n < 6) return;
  const char *s = text + n - 6;
  if ((s[0] != '+' && s[0] != '-') || s[3] != ':') return;
  if (!is_digit(s[1]) || !is_digit(s[2]) || !is_digit(s[4]) || !is_digit(s[5])) return;
  int64_t minutes = ((s[1] - '0') * 10 + (s[2] - '0')) * 60 + (s[4] - '0') * 10 + (s[5] - '0');
  *offset = s[0] == '-' ? -minutes : minutes;
  *has_tz = 1;
}

}  // namespace

int h_dt_parse(const char *text, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
               int32_t *minute, double *seconds, int64_t *tz_offset, int *has_tz) {
  *year = *month = *day = *hour = *minute = 0;
  *seconds = 0;
  *tz_offset = 0;
  *has_tz = 0;
  if (!text) return 0;
  int32_t y = 0, mo = 0, d = 0;
  const char *p = scan_int(text, &y);
  if (p) p = scan_int(expect(p, '-') ? p + 1 : "", &mo);
  if (p) p = scan_int(expect(p, '-') ? p + 1 : "", &d);
  if (p) {
    *year = y;
    *month = mo;
    *day = d;
    if (const char *t = std::strchr(text, 'T')) scan_hms(t + 1, hour, minute, seconds);
  } else if (scan_hms(text, hour, minute, seconds) != 3) {
    *hour = *minute = 0;
    *seconds = 0;
    return 0;
  }
  read_timezone(text, tz_offset, has_tz);
  return 1;
}

int h_dt_parse_parts(const char *text, XPathDateTimeParts *parts) {
  return h_dt_parse(text, &parts->year, &parts->month, &parts->day, &parts->hour, &parts->minute,
                    &parts->seconds, &parts->tz_offset, &parts->has_tz);
}
