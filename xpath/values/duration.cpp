// Reading and writing durations without the process locale.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "xpath/values/duration_time.h"

namespace {

// A component number: decimal digits with an optional fraction, no sign.
bool read_component(const char *&p, double *value) {
  // from_chars would also take a minus sign, "inf" or "nan", so the first character is checked
  // beforehand. The fixed format keeps an exponent from being read as part of the number. On
  // failure p does not move.
  if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
  auto r = std::from_chars(p, p + std::strlen(p), *value, std::chars_format::fixed);
  if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

}  // namespace

// Adds all components into two totals, months and seconds, because a month has no fixed number of
// seconds. P1Y6M gives 18 months, and P1DT2H gives 86400 + 7200 = 93600 seconds. The flags record
// which components appeared, even with the value zero.
bool duration_parse(const char *text, DurationParts *parts) {
  *parts = DurationParts{};
  if (!text) return false;
  const char *p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  if (*p++ != 'P') return false;
  bool in_time = false, any = false;
  while (*p) {
    if (*p == 'T') {
      // Repeated T letters count as one.
      while (*p == 'T') ++p;
      in_time = true;
      continue;
    }
    double v;
    if (!read_component(p, &v)) return false;
    // If the text ends right after a number, the designator is the terminator, which matches no
    // branch; the function returns before p, now past the end, is read again.
    char designator = *p++;
    if (!in_time && designator == 'Y') {
      parts->months += v * 12;
      parts->has_year_month = true;
    } else if (!in_time && designator == 'M') {
      parts->months += v;
      parts->has_year_month = true;
    } else if (!in_time && designator == 'D') {
      parts->seconds += v * 86400;
      parts->has_day_time = true;
    } else if (in_time && designator == 'H') {
      parts->seconds += v * 3600;
      parts->has_day_time = true;
    } else if (in_time && designator == 'M') {
      parts->seconds += v * 60;
      parts->has_day_time = true;
    } else if (in_time && designator == 'S') {
      parts->seconds += v;
      parts->has_day_time = true;
    } else {
      return false;
    }
    any = true;
  }
  if (!any) return false;
  // Negating a zero total gives -0.0, which still compares equal to 0 but which quorvel_dur_format
  // writes as "-PT0S".
  if (negative) {
    parts->months = -parts->months;
    parts->seconds = -parts->seconds;
  }
  return true;
}

extern "C" int quorvel_dur_try_months(const char *text, double *months) {
  DurationParts parts;
  // Day and time components are tolerated as long as they add up to zero, so P1Y0D gives 12
  // months.
  if (!duration_parse(text, &parts) || !parts.has_year_month || parts.seconds != 0) return 0;
  if (months) *months = parts.months;
  return 1;
}

extern "C" int quorvel_dur_try_seconds(const char *text, double *seconds) {
  DurationParts parts;
  // Here the flag decides, not the total: P0M1D is refused although its months are zero.
  if (!duration_parse(text, &parts) || parts.has_year_month) return 0;
  if (seconds) *seconds = parts.seconds;
  return 1;
}

namespace {

// A small append buffer that does not check for room. It relies on quorvel_dur_format adding just
// a few bounded numbers and short literals.
struct Text {
  char data[160];
  size_t length = 0;
  void add(std::string_view s) {
    std::memcpy(data + length, s.data(), s.size());
    length += s.size();
  }
  void add(long long v, char suffix) {
    length = static_cast<size_t>(std::to_chars(data + length, data + sizeof data, v).ptr - data);
    data[length++] = suffix;
  }
};

}  // namespace

extern "C" int quorvel_dur_format(char *buffer, size_t size, double seconds) {
  Text out;
  double x = std::fabs(seconds);
  // The upper bound keeps the day count, about 9.26e17 at most, within long long for the cast
  // below.
  if (!std::isfinite(seconds) || x > 8e22 || seconds == 0) {
    out.add(seconds == 0 && std::signbit(seconds) ? "-PT0S" : "PT0S");
  } else {
    // Below a billion seconds the value is kept to the nanosecond, so that
    // binary noise such as 5.0000000001 writes as whole seconds.
    if (x < 1e9) x = std::round(x * 1e9) / 1e9;
    // Each unit is taken off the remainder of the one before: 93784.5 splits into 1 day, 2 hours,
    // 3 minutes and 4.5 seconds, written as P1DT2H3M4.5S.
    double days = std::trunc(x / 86400);
    double rest = x - days * 86400;
    double hours = std::trunc(rest / 3600);
    rest -= hours * 3600;
    double minutes = std::trunc(rest / 60);
    rest -= minutes * 60;
    double whole = std::trunc(rest);
    char fraction[32];
    auto end = std::to_chars(fraction, fraction + sizeof fraction, rest - whole, std::chars_format::fixed, 9).ptr;
    size_t digits_end = static_cast<size_t>(end - fraction);
    while (digits_end > 3 && fraction[digits_end - 1] == '0') --digits_end;
    // Trimming stops at three characters, so at least one digit is left, and a lone "0" means
    // there is no fraction.
    std::string_view digits(fraction + 2, digits_end - 2);  // after "0."
    Text time;
    if (hours) time.add(static_cast<long long>(hours), 'H');
    if (minutes) time.add(static_cast<long long>(minutes), 'M');
    bool zero_seconds = whole == 0 && digits == "0";
    // A duration needs at least one component, so zero seconds are written when nothing else is,
    // as for a tiny value rounded to 0.
    if (!zero_seconds || (!hours && !minutes && !days)) {
      if (digits == "0") {
        time.add(static_cast<long long>(whole), 'S');
      } else {
        time.add(static_cast<long long>(whole), '.');
        time.add(digits);
        time.add("S");
      }
    }
    if (seconds < 0) out.add("-");
    if (days == 0) {
      out.add("PT");
      out.add(std::string_view(time.data, time.length));
    } else {
      out.add("P");
      out.add(static_cast<long long>(days), 'D');
      // The T may appear only before a time component: 86400 seconds are P1D.
      if (time.length) {
        out.add("T");
        out.add(std::string_view(time.data, time.length));
      }
    }
  }
  // Without a buffer only the length is worked out. A result of `size` or more tells the caller
  // that the text was cut.
  if (buffer && size) {
    size_t n = out.length < size - 1 ? out.length : size - 1;
    std::memcpy(buffer, out.data, n);
    buffer[n] = '\0';
  }
  return static_cast<int>(out.length);
}
