// The EXSLT date functions: the parts of a date, time or duration, and the
// arithmetic on them. A value of a kind a function does not take, or one
// that does not read, gives NaN (numbers and booleans) or "" (strings);
// without an argument a function reads the current date and time.
#include <cmath>
#include <ctime>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/exslt/exslt_date_value.h"
#include "functions/exslt/exslt_functions.h"
#include "functions/support/handler_support.h"
#include "functions/registry/standard_table.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"

namespace {

using Kind = ExsltDateKind;

// Which kinds a function takes, as a bit per kind.
constexpr unsigned bit(Kind kind) { return 1u << static_cast<unsigned>(kind); }
// Kinds that carry a year. date:seconds, date:difference and date:add also test against this mask,
// as they need a year to place a value in time.
constexpr unsigned kYearKinds = bit(Kind::kDateTime) | bit(Kind::kDate) | bit(Kind::kYearMonth) | bit(Kind::kYear);
constexpr unsigned kMonthKinds =
    bit(Kind::kDateTime) | bit(Kind::kDate) | bit(Kind::kYearMonth) | bit(Kind::kMonth) | bit(Kind::kMonthDay);
constexpr unsigned kDayKinds = bit(Kind::kDateTime) | bit(Kind::kDate);
// Kinds with a day of the month. A day's place in the week or the year needs the full date, so
// those functions take the narrower kDayKinds.
constexpr unsigned kMonthDayKinds = kDayKinds | bit(Kind::kMonthDay) | bit(Kind::kDay);
// A value outside the mask is refused even though its fields hold defaults; otherwise a plain date
// would report hour 0.
constexpr unsigned kTimeKinds = bit(Kind::kDateTime) | bit(Kind::kTime);

constexpr std::string_view kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// The current moment in UTC, marked as having a zone, so that the forms written from it end in
// "Z". If the clock cannot be read the value stays at 1970-01-01T00:00:00Z.
ExsltDate now() {
  std::time_t seconds = std::time(nullptr);
  std::tm parts{};
  ExsltDate date{Kind::kDateTime, 1970, 1, 1, 0, 0, 0, true, 0};
  if (seconds != static_cast<std::time_t>(-1) && gmtime_r(&seconds, &parts) != nullptr)
    date = ExsltDate{Kind::kDateTime, parts.tm_year + 1900LL, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, static_cast<double>(parts.tm_sec), true, 0};
  return date;
}

// The date argument (or now without one); false when the call must fail
// (no memory). *valid tells whether it read as one of `kinds`.
bool date_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, unsigned kinds, ExsltDate *date,
              bool *valid) {
  // The current time is a full dateTime, a kind every mask passed here contains, so it needs no
  // check.
  if (nargs == 0) {
    *date = now();
    *valid = true;
    return true;
  }
  char *text = nullptr;
  // Two outcomes are kept apart: returning false means the evaluation failed and handlers pass on
  // a null result, while *valid = false means the text did not fit and becomes NaN or "".
  if (!fn_eval_string(ctx, args, nargs, 0, &text)) return false;
  *valid = exslt_parse_date(text, date) && (bit(date->kind) & kinds) != 0;
  qv::rt_free(text);
  return true;
}

int64_t day_number(const ExsltDate &date) { return exslt_days_from_civil(date.year, date.month, date.day); }

// 1 for Sunday.
int day_in_week(const ExsltDate &date) {
  int64_t days = day_number(date) + 4;  // 1970-01-01 was a Thursday
  // The second modulo lifts negative remainders for days before 1970. Day 0 gives 4 + 1 = 5,
  // Thursday; day -5 gives -1, then 6, then 7, Saturday.
  return static_cast<int>(((days % 7) + 7) % 7) + 1;
}

int day_in_year(const ExsltDate &date) {
  // The difference of two day numbers takes leap years into account by itself; 1 January is day 1.
  return static_cast<int>(day_number(date) - exslt_days_from_civil(date.year, 1, 1) + 1);
}

int days_in_year(int64_t year) { return exslt_leap_year(year) ? 366 : 365; }

// The ISO 8601 week: weeks start on Monday, week 1 holds the year's first
// Thursday.
int week_in_year(const ExsltDate &date) {
  // Moves to the Thursday of the date's own week, whose year owns the week, and counts from that.
  // 2021-01-01 is a Friday: monday_based is 4 and day becomes 0, so the 366 days of 2020 are added
  // and the result is week 53.
  int monday_based = (day_in_week(date) + 5) % 7;  // 0 for Monday
  int day = day_in_year(date) + 3 - monday_based;
  if (day < 1) {
    // The year before 1 is -1, as there is no year zero.
    int64_t previous = date.year == 1 ? -1 : date.year - 1;
    day += days_in_year(previous);
  } else if (day > days_in_year(date.year)) {
    // The Thursday lies in the next year. For Monday 2024-12-30, day 365 becomes 368, less 366 is
    // 2, which is week 1.
    day -= days_in_year(date.year);
  }
  return (day - 1) / 7 + 1;
}

// Seconds since 1970-01-01T00:00:00Z.
double epoch_seconds(const ExsltDate &date) {
  // The day number is made a double before it is multiplied, so distant years cannot overflow an
  // integer.
  double seconds = static_cast<double>(day_number(date)) * 86400 + date.hour * 3600 + date.minute * 60 + date.second;
  // A zone east of UTC is ahead of it, so its offset is taken off: 12:00+02:00 is 10:00Z. A date
  // without a zone has offset 0 and so counts as UTC.
  return seconds - date.zone * 60.0;
}

// A number read from a date of the kinds given; NaN otherwise.
template <unsigned Kinds, double (*Part)(const ExsltDate &)>
XPATH_CORE_HANDLER(number_part) {
  (void)user_data, (void)min_args, (void)max_args;
  // One handler is instantiated for each function in the table, from a mask of kinds and a
  // function that picks the value. Part only runs on a valid date of an accepted kind, so it may
  // use the fields unchecked.
  ExsltDate date{};
  bool valid = false;
  if (!date_arg(ctx, args, nargs, Kinds, &date, &valid)) return nullptr;
  return fn_number_result(valid ? Part(date) : NAN);
}

// A name read from a date of the kinds given; "" otherwise.
template <unsigned Kinds, std::string_view (*Part)(const ExsltDate &)>
XPATH_CORE_HANDLER(name_part) {
  (void)user_data, (void)min_args, (void)max_args;
  ExsltDate date{};
  bool valid = false;
  if (!date_arg(ctx, args, nargs, Kinds, &date, &valid)) return nullptr;
  std::string_view name = valid ? Part(date) : std::string_view("");
  return fn_string_result(qv::rt_strndup(name.data(), name.size()));
}

double year_of(const ExsltDate &d) { return static_cast<double>(d.year); }
double month_of(const ExsltDate &d) { return d.month; }
double week_of(const ExsltDate &d) { return week_in_year(d); }
double day_in_year_of(const ExsltDate &d) { return day_in_year(d); }
double day_of(const ExsltDate &d) { return d.day; }
// Which occurrence of its weekday the day is within the month: days 1 to 7 give 1, day 8 gives 2,
// day 31 gives 5.
double week_in_month_of(const ExsltDate &d) { return (d.day - 1) / 7 + 1; }
double day_in_week_of(const ExsltDate &d) { return day_in_week(d); }
double hour_of(const ExsltDate &d) { return d.hour; }
double minute_of(const ExsltDate &d) { return d.minute; }
double second_of(const ExsltDate &d) { return d.second; }
// Month names are indexed from 0, months from 1. The parser and now() both keep the month in
// 1..12.
std::string_view month_name(const ExsltDate &d) { return kMonthNames[d.month - 1]; }
std::string_view month_abbreviation(const ExsltDate &d) { return kMonthNames[d.month - 1].substr(0, 3); }
std::string_view day_name(const ExsltDate &d) { return kDayNames[day_in_week(d) - 1]; }
std::string_view day_abbreviation(const ExsltDate &d) { return kDayNames[day_in_week(d) - 1].substr(0, 3); }

QuorvelXPathResult *text_result(const char *text) { return fn_string_result_copy(text); }

QuorvelXPathResult *duration_result(const ExsltDuration &duration) {
  char text[128];
  // A duration whose parts disagree in sign has no written form, so it becomes "".
  return text_result(exslt_format_duration(duration, text, sizeof text) ? text : "");
}

// The date part (kind kDate) or time part (kind kTime) of a date.
QuorvelXPathResult *part_of(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Kind part) {
  // Accepts a dateTime, or a value that already is the wanted part. Changing the kind is enough to
  // cut it down, since exslt_format_date writes only the fields of the kind. The zone is kept: the
  // date of "2024-05-06T10:00:00Z" is "2024-05-06Z".
  unsigned kinds = bit(Kind::kDateTime) | bit(part);
  ExsltDate date{};
  bool valid = false;
  if (!date_arg(ctx, args, nargs, kinds, &date, &valid)) return nullptr;
  if (!valid) return text_result("");
  date.kind = part;
  char text[128];
  exslt_format_date(date, text, sizeof text);
  return text_result(text);
}

// Two string arguments.
struct TwoTexts {
  // Both strings are owned here and released by the destructor, so handlers can return at any
  // point, including when only the first was read.
  char *first = nullptr;
  char *second = nullptr;
  ~TwoTexts() {
    qv::rt_free(first);
    qv::rt_free(second);
  }
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs) {
    // The second argument is not evaluated when the first fails.
    return fn_eval_string(ctx, args, nargs, 0, &first) && fn_eval_string(ctx, args, nargs, 1, &second);
  }
};

// How far apart two dates are, in months (years and months) or in days
// and seconds, after both are taken to the less precise of their kinds.
bool difference(const ExsltDate &from, const ExsltDate &to, ExsltDuration *out) {
  constexpr unsigned kTaken = kYearKinds;
  if (!(bit(from.kind) & kTaken) || !(bit(to.kind) & kTaken)) return false;
  *out = ExsltDuration{0, 0, 0};
  auto months_of = [](const ExsltDate &d) {
    // Shifts negative years up by one so that months run on without a gap: December of -1 and
    // January of 1 are one month apart.
    int64_t year = d.year < 0 ? d.year + 1 : d.year;
    return year * 12 + d.month - 1;
  };
  if (from.kind == Kind::kYear || to.kind == Kind::kYear) {
    // Takes the month difference out again, leaving whole years: from "2020" to "2023-05-01" is 40
    // - 4 = 36 months, written "P3Y".
    out->months = (months_of(to) - months_of(from) - (to.month - from.month)) ;
    return true;
  }
  if (from.kind == Kind::kYearMonth || to.kind == Kind::kYearMonth) {
    out->months = months_of(to) - months_of(from);
    return true;
  }
  if (from.kind == Kind::kDate || to.kind == Kind::kDate) {
    // Time of day and zone are ignored once either side is a plain date.
    out->days = day_number(to) - day_number(from);
    return true;
  }
  double seconds = epoch_seconds(to) - epoch_seconds(from);
  // trunc gives days and seconds the same sign: -90000 seconds become -1 day and -3600 seconds,
  // written "-P1DT1H".
  double days = std::trunc(seconds / 86400);
  out->days = static_cast<int64_t>(days);
  out->seconds = seconds - days * 86400;
  return true;
}

// The XML Schema addition of a duration to a date: months first, the day
// kept within its month, then days and seconds. The kind widens as the
// result needs (a time of day makes a dateTime, a day a date).
bool add(ExsltDate date, const ExsltDuration &duration, ExsltDate *out) {
  if (!(bit(date.kind) & kYearKinds)) return false;
  constexpr int64_t kLimit = 999999999999LL * 12;
  int64_t year = date.year < 0 ? date.year + 1 : date.year;
  // Bounds each part before the integer arithmetic and the casts below, so that the sums stay
  // within 64 bits.
  if (duration.months > kLimit || duration.months < -kLimit || std::fabs(static_cast<double>(duration.days)) > 4e14 ||
      std::fabs(duration.seconds) > 4e19)
    return false;
  int64_t total = year * 12 + (date.month - 1) + duration.months;
  // Rounds down for negative totals too, so that the month lands in 1..12. A total of -1 gives
  // year -1 and month 12, where plain division would give year 0 and month 0.
  int64_t new_year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  int month = static_cast<int>(total - new_year * 12) + 1;
  // Back to the numbering without a year zero, which the calendar functions expect.
  int64_t numbered = new_year <= 0 ? new_year - 1 : new_year;
  int day = date.day;
  // The day is cut to the new month's length before days are added, and the order matters:
  // 2024-01-31 plus "P1M1D" goes to 29 February and then to 1 March.
  int last = exslt_days_in_month(numbered, month);
  if (day > last) day = last;
  double seconds = date.hour * 3600.0 + date.minute * 60.0 + date.second + duration.seconds;
  // floor makes the carry negative for a time before midnight: 01:00 less two hours is -3600
  // seconds, so -1 day and 82800 seconds, 23:00 the day before.
  double carry = std::floor(seconds / 86400);
  seconds -= carry * 86400;
  int64_t days = exslt_days_from_civil(numbered, month, day) + duration.days + static_cast<int64_t>(carry);
  *out = date;
  exslt_civil_from_days(days, &out->year, &out->month, &out->day);
  // The parser reads years of up to 12 digits, so a result beyond that could not be read back.
  if (out->year > 999999999999LL || out->year < -999999999999LL) return false;
  out->hour = static_cast<int>(seconds / 3600);
  out->minute = static_cast<int>(std::fmod(seconds, 3600) / 60);
  out->second = std::fmod(seconds, 60);
  // A kind only ever gains precision. "2024" plus "P1M" becomes "2024-02", plus "P1D" becomes
  // "2024-01-02", plus "PT1H" a dateTime, while "2024" plus "P12M" stays a year.
  if (out->kind != Kind::kDateTime) {
    if (out->hour || out->minute || out->second)
      out->kind = Kind::kDateTime;
    else if (out->kind != Kind::kDate && out->day != 1)
      out->kind = Kind::kDate;
    else if (out->kind == Kind::kYear && out->month != 1)
      out->kind = Kind::kYearMonth;
  }
  return true;
}

}  // namespace

// An empty `text` stands for any failure: either argument unreadable, a date without a year, or a
// result out of range. The string returned is a new allocation.
char *exslt_date_add_text(const char *date_text, const char *duration_text) {
  ExsltDate date{}, sum{};
  ExsltDuration duration{};
  char text[128] = "";
  if (exslt_parse_date(date_text, &date) && exslt_parse_duration(duration_text, &duration) &&
      add(date, duration, &sum))
    exslt_format_date(sum, text, sizeof text);
  return qv::rt_strdup(text);
}

XPATH_CORE_HANDLER(exslt_date_leap_year) {
  (void)user_data, (void)min_args, (void)max_args;
  ExsltDate date{};
  bool valid = false;
  if (!date_arg(ctx, args, nargs, kYearKinds, &date, &valid)) return nullptr;
  // The result type depends on the input: a boolean for a date with a year, the number NaN
  // otherwise.
  return valid ? fn_boolean_result(exslt_leap_year(date.year)) : fn_number_result(NAN);
}

XPATH_CORE_HANDLER(exslt_date_date) {
  (void)user_data, (void)min_args, (void)max_args;
  return part_of(ctx, args, nargs, Kind::kDate);
}

XPATH_CORE_HANDLER(exslt_date_time) {
  (void)user_data, (void)min_args, (void)max_args;
  return part_of(ctx, args, nargs, Kind::kTime);
}

XPATH_CORE_HANDLER(exslt_date_add) {
  (void)user_data, (void)min_args, (void)max_args;
  TwoTexts a;
  if (!a.read(ctx, args, nargs)) return nullptr;
  // The sum is a string of its own, so it does not depend on the two argument strings that `a`
  // releases on return.
  return fn_string_result(exslt_date_add_text(a.first, a.second));
}

XPATH_CORE_HANDLER(exslt_date_add_duration) {
  (void)user_data, (void)min_args, (void)max_args;
  TwoTexts a;
  if (!a.read(ctx, args, nargs)) return nullptr;
  ExsltDuration x{}, y{};
  if (!exslt_parse_duration(a.first, &x) || !exslt_parse_duration(a.second, &y)) return text_result("");
  // Months are summed apart from days and seconds, as a month has no fixed length. "P1D" and
  // "-PT1H" combine to "PT23H", but "P1M" and "-P1D" leave opposite signs and give "".
  return duration_result(ExsltDuration{x.months + y.months, x.days + y.days, x.seconds + y.seconds});
}

XPATH_CORE_HANDLER(exslt_date_difference) {
  (void)user_data, (void)min_args, (void)max_args;
  TwoTexts a;
  if (!a.read(ctx, args, nargs)) return nullptr;
  ExsltDate from{}, to{};
  ExsltDuration between{};
  if (!exslt_parse_date(a.first, &from) || !exslt_parse_date(a.second, &to) || !difference(from, to, &between))
    return text_result("");
  return duration_result(between);
}

XPATH_CORE_HANDLER(exslt_date_duration) {
  (void)user_data, (void)min_args, (void)max_args;
  double seconds = 0;
  if (nargs == 0)
    seconds = epoch_seconds(now());
  else if (!fn_eval_number(ctx, args, nargs, 0, &seconds))
    return nullptr;
  // Must come before the cast below: NaN, infinities and huge values do not fit an int64_t. The
  // limit leaves about 4.6e14 days.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 4e19) return text_result("");
  // 90061 seconds become 1 day and 3661 seconds, written "P1DT1H1M1S". With no months the signs
  // cannot disagree.
  double days = std::trunc(seconds / 86400);
  return duration_result(ExsltDuration{0, static_cast<int64_t>(days), seconds - days * 86400});
}

XPATH_CORE_HANDLER(exslt_date_seconds) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs == 0) return fn_number_result(epoch_seconds(now()));
  char *text = nullptr;
  if (!fn_eval_string(ctx, args, nargs, 0, &text)) return nullptr;
  double seconds = NAN;
  ExsltDate date{};
  ExsltDuration duration{};
  // The duration is tried first; no date form starts with "P" or "-P", so the order cannot misread
  // a date.
  if (exslt_parse_duration(text, &duration)) {
    // `seconds` stays NaN for a duration with months or years, since their length in seconds is
    // not fixed.
    if (duration.months == 0) seconds = static_cast<double>(duration.days) * 86400 + duration.seconds;
  } else if (exslt_parse_date(text, &date) && (bit(date.kind) & kYearKinds)) {
    // Missing fields have the parser's defaults, so "2024" counts as midnight UTC on 1 January
    // 2024.
    seconds = epoch_seconds(date);
  }
  qv::rt_free(text);
  return fn_number_result(seconds);
}

XPATH_CORE_HANDLER(exslt_date_sum) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  ExsltDuration total{0, 0, 0};
  // `valid` and `ok` end the loop for different reasons: an argument that is not a node set, an
  // empty set or an unreadable duration gives "", while text that could not be obtained makes the
  // call fail.
  bool valid = arg->kind == QUORVEL_XPATH_NODESET && arg->value.nodes != nullptr && arg->value.nodes->count > 0;
  bool ok = true;
  for (uint64_t i = 0; valid && ok && i < arg->value.nodes->count; ++i) {
    QuorvelNode *node = arg->value.nodes->items[i];
    if (xpath_item_is_marker(node)) continue;
    char *text = get_node_text(node);
    ExsltDuration one{};
    if (text == nullptr) ok = false;
    else if (!exslt_parse_duration(text, &one)) valid = false;
    qv::rt_free(text);
    // After a failed parse this adds whatever was read so far, which does no harm because the
    // total is then discarded.
    total = ExsltDuration{total.months + one.months, total.days + one.days, total.seconds + one.seconds};
  }
  // Released after the loop, since the nodes come from its array, and before either return, so
  // that failure does not leak it.
  xpath_result_free(arg);
  if (!ok) return nullptr;
  return valid ? duration_result(total) : text_result("");
}

namespace {

// The two counts match what each handler reads: 0, 1 where no argument means the current time, 2,
// 2 where TwoTexts reads arguments 0 and 1, and 1, 1 for date:sum, which has no default. The
// template arguments set which kinds a function takes, so a change there changes which inputs give
// NaN or "".
constexpr StandardRow kDateRows[] = {
    {"date:year", number_part<kYearKinds, year_of>, 0, 1},
    {"date:leap-year", exslt_date_leap_year, 0, 1},
    {"date:month-in-year", number_part<kMonthKinds, month_of>, 0, 1},
    {"date:month-name", name_part<kMonthKinds, month_name>, 0, 1},
    {"date:month-abbreviation", name_part<kMonthKinds, month_abbreviation>, 0, 1},
    {"date:week-in-year", number_part<kDayKinds, week_of>, 0, 1},
    {"date:day-in-year", number_part<kDayKinds, day_in_year_of>, 0, 1},
    {"date:day-in-month", number_part<kMonthDayKinds, day_of>, 0, 1},
    {"date:day-of-week-in-month", number_part<kDayKinds, week_in_month_of>, 0, 1},
    {"date:day-in-week", number_part<kDayKinds, day_in_week_of>, 0, 1},
    {"date:day-name", name_part<kDayKinds, day_name>, 0, 1},
    {"date:day-abbreviation", name_part<kDayKinds, day_abbreviation>, 0, 1},
    {"date:hour-in-day", number_part<kTimeKinds, hour_of>, 0, 1},
    {"date:minute-in-hour", number_part<kTimeKinds, minute_of>, 0, 1},
    {"date:second-in-minute", number_part<kTimeKinds, second_of>, 0, 1},
    {"date:date", exslt_date_date, 0, 1},
    {"date:time", exslt_date_time, 0, 1},
    {"date:add", exslt_date_add, 2, 2},
    {"date:add-duration", exslt_date_add_duration, 2, 2},
    {"date:difference", exslt_date_difference, 2, 2},
    {"date:duration", exslt_date_duration, 0, 1},
    {"date:seconds", exslt_date_seconds, 0, 1},
    {"date:sum", exslt_date_sum, 1, 1},
};

}  // namespace

void exslt_register_dates(XPathRegistry *registry) { register_rows(registry, kDateRows); }
