// Exact months and seconds of durations and their canonical texts.
#include "functions/dates/exact_durations.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Held in 128 bits so that the product kInt64Max * 12 below cannot overflow.
constexpr unsigned __int128 kInt64Max = static_cast<unsigned __int128>(INT64_MAX);

// The digits at *p (at most 38 of them); false when there are none.
bool read_count(const char **p, unsigned __int128 *count) {
  // The start is kept to count the digits. The largest 38-digit number is below 2^128, about
  // 3.4e38, so the sum cannot wrap; a 39th digit fails the read, and leading zeros count towards
  // the limit.
  const char *start = *p;
  unsigned __int128 value = 0;
  while (**p >= '0' && **p <= '9') {
    if (*p - start >= 38) return false;
    value = value * 10 + static_cast<unsigned>(**p - '0');
    ++*p;
  }
  *count = value;
  return *p != start;
}

// The unsigned decimal of a count within 64 bits, appended at `out`.
char *put_count(char *out, unsigned long long count, char designator) {
  // The longest text is 20 digits, the designator and the terminator, 22 bytes, so 24 is enough.
  // The returned pointer stands on the terminator, which the next piece overwrites.
  return out + std::snprintf(out, 24, "%llu%c", count, designator);
}

// Adds digits * factor to the total in decimal arithmetic: "2" with factor 3600 adds 7200. A parse
// or multiply failure returns before the total is touched.
DecimalStatus add_scaled(XPathDecimal *total, std::string_view digits, unsigned factor) {
  XPathDecimal part, scale;
  if (!xpath_decimal_parse(digits, &part)) return DecimalStatus::kOverflow;
  scale.coefficient = factor;
  DecimalStatus status = xpath_decimal_arith(DecimalOp::kMultiply, part, scale, &part);
  if (status != DecimalStatus::kOk) return status;
  return xpath_decimal_arith(DecimalOp::kAdd, *total, part, total);
}

}  // namespace

// The sign is set aside, the magnitudes are summed and the sign is put back at the end: "-P1Y2M"
// is 1 * 12 + 2 = 14 and gives -14. The output is written only on success.
bool exact_duration_months(const char *text, XPathDecimal *months) {
  const char *p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (*p++ != 'P') return false;
  unsigned __int128 total = 0;
  int stage = 0;  // 1 after the years, 2 after the months
  while (*p != '\0') {
    unsigned __int128 count = 0;
    // The bound keeps count * 12 and the sum of both parts far inside 128 bits.
    if (!read_count(&p, &count) || count > kInt64Max * 12) return false;
    // The stage only rises, so years come at most once and before the months; "P2M1Y" and "P1Y1Y"
    // are refused.
    if (*p == 'Y' && stage == 0) {
      total += count * 12;
      stage = 1;
    } else if (*p == 'M' && stage < 2) {
      total += count;
      stage = 2;
    } else {
      return false;
    }
    ++p;
  }
  // A bare "P" has no component and is not a duration.
  if (stage == 0) return false;
  *months = XPathDecimal{negative && total != 0, total, 0};
  return true;
}

// Splits the count by 12: 14 gives "P1Y2M", 24 gives "P2Y" and 0 gives "P0M".
bool exact_duration_months_text(const XPathDecimal &months, char *out) {
  const unsigned __int128 size = months.coefficient;
  if (months.scale != 0 || size > kInt64Max) return false;
  char *p = out;
  if (months.negative && size != 0) *p++ = '-';
  *p++ = 'P';
  const auto years = static_cast<unsigned long long>(size / 12), rest = static_cast<unsigned long long>(size % 12);
  if (years != 0) p = put_count(p, years, 'Y');
  // Zero months are still written when there are no years, because "P" alone would not read back.
  if (rest != 0 || years == 0) p = put_count(p, rest, 'M');
  *p = '\0';
  return true;
}

bool exact_duration_seconds(const char *text, XPathDecimal *seconds) {
  const char *p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (*p++ != 'P') return false;
  XPathDecimal total;
  bool any = false, in_time = false;
  int stage = 0;  // 1 days, 2 'T', 3 hours, 4 minutes, 5 seconds
  while (*p != '\0') {
    // A 'T' is taken at the start or after the days. A second one falls through to the number
    // reading and fails there.
    if (*p == 'T' && stage < 2) {
      stage = 2;
      in_time = true;
      ++p;
      continue;
    }
    const char *start = p;
    unsigned __int128 count = 0;
    if (!read_count(&p, &count)) return false;
    // The second read overwrites count, which is harmless: count only proves that digits are
    // there. The value comes from the text between start and p, so "1.50" keeps its fraction.
    if (*p == '.' && in_time) {
      ++p;
      if (!read_count(&p, &count)) return false;
      if (*p != 'S') return false;
    }
    std::string_view digits(start, static_cast<size_t>(p - start));
    unsigned factor = 0;
    // Each designator needs a stage below its own, which enforces the order D, H, M, S and forbids
    // repeats. in_time tells minutes from months, so "P1M" fails here.
    if (*p == 'D' && stage == 0) factor = 86400, stage = 1;
    else if (*p == 'H' && in_time && stage < 3) factor = 3600, stage = 3;
    else if (*p == 'M' && in_time && stage < 4) factor = 60, stage = 4;
    else if (*p == 'S' && in_time && stage < 5) factor = 1, stage = 5;
    else return false;
    if (add_scaled(&total, digits, factor) != DecimalStatus::kOk) return false;
    any = true;
    ++p;
  }
  // Refuses "P" and "PT", and also "P1DT", where a component was read but nothing follows the 'T'.
  if (!any || (in_time && stage == 2)) return false;
  // The sign goes on after the unsigned parts are summed, and "-PT0S" becomes a plain zero.
  total.negative = negative && total.coefficient != 0;
  *seconds = total;
  return true;
}

// Splits the decimal's text at its point, so the fraction is never converted. 93784.5 has the
// whole part 93784, which is 1 day, 2 hours, 3 minutes and 4 seconds: "P1DT2H3M4.5S".
bool exact_duration_seconds_text(const XPathDecimal &seconds, char *out) {
  XPathDecimal size = seconds;
  size.negative = false;
  char digits[64];
  const size_t length = xpath_decimal_format(size, digits);
  std::string_view whole_text(digits, length), fraction;
  if (const size_t point = whole_text.find('.'); point != std::string_view::npos) {
    fraction = whole_text.substr(point + 1);
    whole_text = whole_text.substr(0, point);
  }
  unsigned __int128 whole = 0;
  for (char c : whole_text) whole = whole * 10 + static_cast<unsigned>(c - '0');
  if (whole / 86400 > kInt64Max) return false;
  const auto days = static_cast<unsigned long long>(whole / 86400);
  const auto rest = static_cast<unsigned long long>(whole % 86400);
  const unsigned long long hours = rest / 3600, minutes = rest % 3600 / 60, secs = rest % 60;
  char *p = out;
  if (seconds.negative && seconds.coefficient != 0) *p++ = '-';
  *p++ = 'P';
  if (days != 0) p = put_count(p, days, 'D');
  // A fraction alone needs the seconds field: 0.5 becomes "PT0.5S".
  const bool has_seconds = secs != 0 || !fraction.empty();
  // With no days the time part is written even when everything is zero, which gives "PT0S".
  if (hours != 0 || minutes != 0 || has_seconds || days == 0) {
    *p++ = 'T';
    if (hours != 0) p = put_count(p, hours, 'H');
    if (minutes != 0) p = put_count(p, minutes, 'M');
    if (has_seconds || (days == 0 && hours == 0 && minutes == 0)) {
      p += std::snprintf(p, 24, "%llu", secs);
      if (!fraction.empty()) {
        *p++ = '.';
        std::memcpy(p, fraction.data(), fraction.size());
        p += fraction.size();
      }
      *p++ = 'S';
    }
  }
  *p = '\0';
  return true;
}
