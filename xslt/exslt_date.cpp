// The EXSLT date functions of a transform: date:date-time() and date:add()
// over dates written year[-month[-day]], with every step checked so that
// input out of range gives "" instead of a wrapped date.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/alloc.h"
#include "functions/handler_support.h"
#include "xslt/xslt_functions.h"

namespace {

// Years beyond this many digits are refused: the day numbers below stay
// far inside 64 bits.
constexpr int64_t kMaxYear = 999999999999;  // 12 digits
constexpr int64_t kMaxDays = kMaxYear * 366;

enum class Number { kMissing, kRead, kTooLarge };

// Reads a run of decimal digits.
Number read_number(const char *&p, int64_t *out) {
  if (*p < '0' || *p > '9') return Number::kMissing;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, *p - '0', &value))
      return Number::kTooLarge;
  *out = value;
  return Number::kRead;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Day number of a proleptic Gregorian date, day 0 = 1970-01-01; years
// begin in March for the computation.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = floor_div(year, 400);
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void civil_from_days(int64_t days, int64_t *year, unsigned *month, unsigned *day) {
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  *day = static_cast<unsigned>(day_of_year - (153 * mp + 2) / 5 + 1);
  *month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  *year = year_of_era + era * 400 + (*month <= 2);
}

// The months and days a duration adds, read after "P" up to "T", the end,
// a missing number or an unknown designator. False when a count overflows.
bool read_duration(const char *p, int64_t *months, int64_t *days) {
  *months = *days = 0;
  int64_t n = 0;
  while (*p != '\0' && *p != 'T') {
    Number read = read_number(p, &n);
    if (read == Number::kTooLarge) return false;
    if (read == Number::kMissing) break;
    int64_t *total = *p == 'Y' || *p == 'M' ? months : days;
    int64_t scale = *p == 'Y' ? 12 : *p == 'W' ? 7 : 1;
    if (*p != 'Y' && *p != 'M' && *p != 'W' && *p != 'D') break;
    if (__builtin_mul_overflow(n, scale, &n) || __builtin_add_overflow(*total, n, total)) return false;
    ++p;
  }
  return true;
}

}  // namespace

char *xslt_date_add_text(const char *date, const char *duration) {
  if (duration[0] != 'P') return qv::rt_strdup("");
  const char *p = date;
  bool negative = *p == '-';
  if (negative) ++p;
  int64_t year = 0, month = 1, day = 1;
  bool has_day = false;
  if (read_number(p, &year) != Number::kRead || year > kMaxYear) return qv::rt_strdup("");
  if (negative) year = -year;
  if (p[0] == '-') {
    Number read = read_number(++p, &month);
    if (read == Number::kTooLarge) return qv::rt_strdup("");
    if (read == Number::kRead && p[0] == '-') {
      read = read_number(++p, &day);
      if (read == Number::kTooLarge) return qv::rt_strdup("");
      has_day = read == Number::kRead;
    }
  }
  int64_t add_months = 0, add_days = 0;
  if (!read_duration(duration + 1, &add_months, &add_days)) return qv::rt_strdup("");
  if (month > 12 * kMaxYear || day > kMaxDays || add_days > kMaxDays || add_months > 12 * kMaxYear)
    return qv::rt_strdup("");
  // Months first: the day keeps its distance from the first of the month.
  int64_t total = year * 12 + (month - 1) + add_months;
  int64_t new_year = floor_div(total, 12);
  int64_t new_month = total - new_year * 12 + 1;
  if (new_year > kMaxYear || new_year < -kMaxYear) return qv::rt_strdup("");
  int64_t days = days_from_civil(new_year, new_month, 1) + (day - 1) + add_days;
  unsigned out_month = 0, out_day = 0;
  civil_from_days(days, &year, &out_month, &out_day);
  if (year > kMaxYear || year < -kMaxYear) return qv::rt_strdup("");
  char text[64];
  if (!has_day && out_day == 1)
    std::snprintf(text, sizeof text, "%04lld-%02u", static_cast<long long>(year), out_month);
  else
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(year), out_month, out_day);
  return qv::rt_strdup(text);
}

XSLT_FUNCTION_HANDLER(xslt_fn_date_datetime) {
  (void)ctx, (void)args, (void)nargs, (void)user_data, (void)min_args, (void)max_args;
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  char text[64] = "1970-01-01T00:00:00Z";
  if (now != static_cast<std::time_t>(-1) && gmtime_r(&now, &parts) != nullptr)
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return fn_string_result_copy(text);
}

XSLT_FUNCTION_HANDLER(xslt_fn_date_add) {
  (void)user_data, (void)min_args, (void)max_args;
  char *date = xslt_fn_arg_string(ctx, args, nargs, 0);
  char *duration = xslt_fn_arg_string(ctx, args, nargs, 1);
  QuorvelXPathResult *result =
      date != nullptr && duration != nullptr ? fn_string_result(xslt_date_add_text(date, duration)) : nullptr;
  qv::rt_free(date);
  qv::rt_free(duration);
  return result;
}
