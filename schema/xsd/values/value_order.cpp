// Reading and comparing values of the ordered built-in datatypes.
#include "schema/xsd/values/value_order.h"

#include <cstring>

#include "schema/xsd/model/support.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

struct OrderName {
  const char *name;
  XsdOrder order;
};

// xsd_order_of scans this table and gives kNone for a name it lacks, such as xs:string. The
// integer types share kDecimal, so they compare by digits and cannot overflow.
constexpr OrderName kOrders[] = {
    {"xs:decimal", XsdOrder::kDecimal},
    {"xs:integer", XsdOrder::kDecimal},
    {"xs:nonNegativeInteger", XsdOrder::kDecimal},
    {"xs:positiveInteger", XsdOrder::kDecimal},
    {"xs:nonPositiveInteger", XsdOrder::kDecimal},
    {"xs:negativeInteger", XsdOrder::kDecimal},
    {"xs:long", XsdOrder::kDecimal},
    {"xs:int", XsdOrder::kDecimal},
    {"xs:short", XsdOrder::kDecimal},
    {"xs:byte", XsdOrder::kDecimal},
    {"xs:unsignedLong", XsdOrder::kDecimal},
    {"xs:unsignedInt", XsdOrder::kDecimal},
    {"xs:unsignedShort", XsdOrder::kDecimal},
    {"xs:unsignedByte", XsdOrder::kDecimal},
    {"xs:float", XsdOrder::kFloat},
    {"xs:double", XsdOrder::kDouble},
    {"xs:dateTime", XsdOrder::kDateTime},
    {"xs:dateTimeStamp", XsdOrder::kDateTime},
    {"xs:date", XsdOrder::kDate},
    {"xs:time", XsdOrder::kTime},
    {"xs:gYearMonth", XsdOrder::kGYearMonth},
    {"xs:gYear", XsdOrder::kGYear},
    {"xs:gMonthDay", XsdOrder::kGMonthDay},
    {"xs:gDay", XsdOrder::kGDay},
    {"xs:gMonth", XsdOrder::kGMonth},
    {"xs:duration", XsdOrder::kDuration},
    {"xs:dayTimeDuration", XsdOrder::kDuration},
    {"xs:yearMonthDuration", XsdOrder::kDuration},
};

// ---------------------------------------------------------------- decimals

struct Decimal {
  bool negative;
  // Both digit pointers point into the text that was read, with no terminator after the counted
  // digits, so a Decimal is usable only while that text lives.
  const char *int_digits;  // without leading zeros
  size_t int_count;
  const char *frac_digits;  // without trailing zeros
  size_t frac_count;
};

// Splits the text in place: "-0012.500" gives negative, integer digits "12" and fraction digits
// "5". compare_magnitude relies on the extra zeros being dropped here.
bool read_decimal(const char *p, Decimal *d) {
  d->negative = false;
  if (*p == '+' || *p == '-') d->negative = *p++ == '-';
  const char *int_start = p;
  while (digit(*p)) ++p;
  const char *int_end = p;
  const char *frac_start = p, *frac_end = p;
  if (*p == '.') {
    frac_start = ++p;
    while (digit(*p)) ++p;
    frac_end = p;
  }
  // The whole text must be used up. One side of the point may be empty, as in "5." or ".5", but
  // not both.
  if (*p || (int_start == int_end && frac_start == frac_end)) return false;
  while (int_start < int_end && *int_start == '0') ++int_start;
  while (frac_end > frac_start && frac_end[-1] == '0') --frac_end;
  d->int_digits = int_start;
  d->int_count = static_cast<size_t>(int_end - int_start);
  d->frac_digits = frac_start;
  d->frac_count = static_cast<size_t>(frac_end - frac_start);
  if (d->int_count == 0 && d->frac_count == 0) d->negative = false;  // -0 is 0
  return true;
}

// With leading zeros gone, more integer digits mean a larger number, and equal counts let memcmp
// order the digits as text.
int compare_magnitude(const Decimal &a, const Decimal &b) {
  if (a.int_count != b.int_count) return a.int_count < b.int_count ? -1 : 1;
  int c = std::memcmp(a.int_digits, b.int_digits, a.int_count);
  if (c) return c < 0 ? -1 : 1;
  size_t n = a.frac_count < b.frac_count ? a.frac_count : b.frac_count;
  c = std::memcmp(a.frac_digits, b.frac_digits, n);
  if (c) return c < 0 ? -1 : 1;
  // The shared digits are equal here. A longer fraction ends in a non-zero digit, so it is the
  // larger: .125 is above .12.
  if (a.frac_count == b.frac_count) return 0;
  return a.frac_count < b.frac_count ? -1 : 1;
}

int compare_decimals(const char *x, const char *y) {
  Decimal a, b;
  if (!read_decimal(x, &a) || !read_decimal(y, &b)) return 2;
  // Different signs settle the order alone. This needs read_decimal to clear the sign of zero, or
  // "-0" would sort below "0".
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int c = compare_magnitude(a, b);
  return a.negative ? -c : c;
}

// ---------------------------------------------------------------- floats

bool read_float(const char *text, bool single, double *v) {
  if (!std::strcmp(text, "INF") || !std::strcmp(text, "+INF")) {
    *v = __builtin_inf();
    return true;
  }
  if (!std::strcmp(text, "-INF")) {
    *v = -__builtin_inf();
    return true;
  }
  if (!std::strcmp(text, "NaN")) {
    *v = __builtin_nan("");
    return true;
  }
  // Refuses other letters before xsd_read_double sees them, which shuts out spellings such as
  // "nan", "infinity" and hexadecimal forms.
  for (const char *p = text; *p; ++p)
    if (!digit(*p) && *p != '.' && *p != '+' && *p != '-' && *p != 'e' && *p != 'E') return false;
  if (!xsd_read_double(text, v)) return false;
  // Rounding to float makes texts for the same xs:float equal: 16777217 becomes 16777216, while as
  // xs:double the two stay apart.
  if (single) *v = static_cast<double>(static_cast<float>(*v));
  return true;
}

int compare_floats(const char *x, const char *y, bool single) {
  double a, b;
  if (!read_float(x, single, &a) || !read_float(y, single, &b)) return 2;
  if (a < b) return -1;
  if (a > b) return 1;
  if (a == b) return 0;
  // NaN fails the three tests above, even against itself. An enumeration still accepts "NaN"
  // through the text comparison in enumerated.
  return 2;  // NaN
}

// ---------------------------------------------------------------- dates

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
__int128 days_from_civil(__int128 y, int m, int d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the day offsets of the other months fixed.
  y -= m <= 2;
  __int128 era = (y >= 0 ? y : y - 399) / 400;
  __int128 yoe = y - era * 400;
  __int128 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  __int128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
  // 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

bool two(const char *&p, int *v) {
  if (!digit(p[0]) || !digit(p[1])) return false;
  *v = (p[0] - '0') * 10 + (p[1] - '0');
  p += 2;
  return true;
}

// '-'? at least four digits (no leading zero beyond four), not 0000.
bool year(const char *&p, int64_t *y) {
  bool negative = *p == '-';
  if (negative) ++p;
  const char *start = p;
  while (digit(*p)) ++p;
  size_t n = static_cast<size_t>(p - start);
  // The limit of 18 digits keeps the accumulation below from overflowing int64_t.
  if (n < 4 || n > 18 || (n > 4 && *start == '0')) return false;
  int64_t v = 0;
  for (const char *d = start; d < p; ++d) v = v * 10 + (*d - '0');
  if (v == 0) return false;
  *y = negative ? -v : v;
  return true;
}

// An optional zone and the end: 'Z' or (+|-)hh:mm up to 14:00.
bool zone(const char *p, int *minutes, bool *zoned) {
  *minutes = 0;
  *zoned = false;
  if (!*p) return true;
  *zoned = true;
  if (*p == 'Z') return !p[1];
  if (*p != '+' && *p != '-') return false;
  int sign = *p++ == '-' ? -1 : 1;
  int h, m;
  if (!two(p, &h) || *p++ != ':' || !two(p, &m) || *p) return false;
  if (m > 59 || h > 14 || (h == 14 && m)) return false;
  *minutes = sign * (h * 60 + m);
  return true;
}

// hh:mm:ss(.s+)? ; 24:00:00 only as the end of a day.
bool clock(const char *&p, int *h, int *mi, int *s, uint64_t *fraction) {
  if (!two(p, h) || *p++ != ':' || !two(p, mi) || *p++ != ':' || !two(p, s)) return false;
  *fraction = 0;
  if (*p == '.') {
    ++p;
    if (!digit(*p)) return false;
    int n = 0;
    // Digits past the eighteenth are read but dropped, and shorter fractions are padded, so ".5"
    // and ".50" both give 500000000000000000 and compare as integers.
    for (; digit(*p); ++p)
      if (n < 18) *fraction = *fraction * 10 + static_cast<uint64_t>(*p - '0'), ++n;
    for (; n < 18; ++n) *fraction *= 10;
  }
  if (*mi > 59 || *s > 59) return false;
  if (*h > 24 || (*h == 24 && (*mi || *s || *fraction))) return false;
  return true;
}

// p moves even on a mismatch, possibly past the terminator, so callers must stop reading when this
// returns false.
bool dash(const char *&p) { return *p++ == '-'; }

}  // namespace

XsdOrder xsd_order_of(const char *builtin) {
  if (!builtin) return XsdOrder::kNone;
  for (const OrderName &o : kOrders)
    if (std::strcmp(o.name, builtin) == 0) return o.order;
  return XsdOrder::kNone;
}

bool xsd_read_moment(XsdOrder kind, const char *p, XsdMoment *out) {
  // Parts the kind does not write keep these defaults on both sides of a comparison, so they
  // cancel out. Month 12 has 31 days, which lets a gDay of 31 pass the day check.
  int64_t y = 1972;  // a leap year: --02-29 is a day
  int m = 12, d = 31, h = 0, mi = 0, s = 0;
  uint64_t fraction = 0;
  bool has_year = false;
  switch (kind) {
    case XsdOrder::kDateTime:
    case XsdOrder::kDate:
      if (!year(p, &y) || !dash(p) || !two(p, &m) || !dash(p) || !two(p, &d)) return false;
      has_year = true;
      if (kind == XsdOrder::kDateTime && (*p++ != 'T' || !clock(p, &h, &mi, &s, &fraction))) return false;
      break;
    case XsdOrder::kTime:
      if (!clock(p, &h, &mi, &s, &fraction)) return false;
      break;
    case XsdOrder::kGYearMonth:
      if (!year(p, &y) || !dash(p) || !two(p, &m)) return false;
      has_year = true;
      d = 1;
      break;
    case XsdOrder::kGYear:
      if (!year(p, &y)) return false;
      has_year = true;
      m = d = 1;
      break;
    case XsdOrder::kGMonthDay:
      if (!dash(p) || !dash(p) || !two(p, &m) || !dash(p) || !two(p, &d)) return false;
      break;
    case XsdOrder::kGDay:
      if (!dash(p) || !dash(p) || !dash(p) || !two(p, &d)) return false;
      break;
    case XsdOrder::kGMonth:
      if (!dash(p) || !dash(p) || !two(p, &m)) return false;
      d = 1;
      break;
    default:
      return false;
  }
  // The month tests must come first, since days_in_month indexes its table with m - 1.
  if (m < 1 || m > 12 || d < 1 || d > days_in_month(has_year ? y : 1972, m)) return false;
  int zone_minutes;
  bool zoned;
  if (!zone(p, &zone_minutes, &zoned)) return false;
  // The zone is subtracted, so 12:00:00+02:00 and 10:00:00Z give the same second. Years of up to
  // 18 digits can exceed 64 bits once in seconds, hence the 128-bit type. 24:00:00 lands on the
  // first second of the next day.
  out->seconds = days_from_civil(y, m, d) * 86400 + h * 3600 + mi * 60 + s - zone_minutes * 60;
  out->fraction = fraction;
  out->zoned = zoned;
  return true;
}

namespace {

struct Duration {
  // Months are kept apart from seconds because a month has no fixed length. After reading, months
  // carry the sign, while seconds and fraction stay magnitudes whose sign is in negative.
  __int128 months;
  __int128 seconds;
  uint64_t fraction;
  bool negative;
};

// Reads pairs of number and designator: "P1Y2M3DT4H5M6.7S" gives 14 months, 273906 seconds and a
// fraction of 700000000000000000.
bool read_duration(const char *p, Duration *out, bool months_only, bool seconds_only) {
  *out = {};
  if (*p == '-') out->negative = true, ++p;
  if (*p++ != 'P') return false;
  static constexpr char kDate[] = "YMD";
  static constexpr char kTime[] = "HMS";
  int date_at = 0, time_at = 0, components = 0;
  bool in_time = false;
  while (*p) {
    if (*p == 'T') {
      if (in_time || !p[1]) return false;
      in_time = true;
      ++p;
      continue;
    }
    if (!digit(*p)) return false;
    __int128 v = 0;
    int n = 0;
    for (; digit(*p); ++p, ++n)
      if (n < 30) v = v * 10 + (*p - '0');
    // Fewer than 30 digits leaves room in 128 bits for the multiplication by 86400 below.
    if (n >= 30) return false;
    uint64_t fraction = 0;
    bool has_fraction = false;
    if (*p == '.') {
      ++p;
      if (!digit(*p)) return false;
      has_fraction = true;
      int k = 0;
      for (; digit(*p); ++p)
        if (k < 18) fraction = fraction * 10 + static_cast<uint64_t>(*p - '0'), ++k;
      for (; k < 18; ++k) fraction *= 10;
    }
    const char *order = in_time ? kTime : kDate;
    // The position only moves forward through the designators, so a repeated or misplaced one
    // fails: in "P1M1Y" the search for Y starts after M. M means months before T and minutes after
    // it.
    int &at = in_time ? time_at : date_at;
    while (order[at] && order[at] != *p) ++at;
    if (!order[at]) return false;
    char designator = order[at++];
    ++p;
    if (has_fraction && !(in_time && designator == 'S')) return false;
    ++components;
    if (!in_time) {
      if (designator == 'Y') out->months += v * 12;
      if (designator == 'M') out->months += v;
      if (designator == 'D') out->seconds += v * 86400;
    } else {
      if (designator == 'H') out->seconds += v * 3600;
      if (designator == 'M') out->seconds += v * 60;
      if (designator == 'S') out->seconds += v, out->fraction = fraction;
    }
    if (months_only && (in_time || designator == 'D')) return false;
    if (seconds_only && !in_time && designator != 'D') return false;
  }
  if (!components) return false;
  if (out->negative) out->months = -out->months;
  return true;
}

// Seconds of a duration added to the first day of a reference month.
__int128 at_reference(const Duration &d, int64_t year, int month) {
  // Months are counted from year 0, so carrying into the year is plain division: September 1696 is
  // 20360, and adding 5 gives 20365, February 1697.
  __int128 index = year * 12 + (month - 1) + d.months;
  __int128 y = index >= 0 ? index / 12 : (index - 11) / 12;
  int m = static_cast<int>(index - y * 12) + 1;
  __int128 seconds = days_from_civil(y, m, 1) * 86400;
  return d.negative ? seconds - d.seconds : seconds + d.seconds;
}

// Adds both durations to four reference months and gives an order only when the four agree. P1M
// ties with P30D in September 1696 but is less in February 1697, so the result is 2; against P32D
// it is less from all four, so -1.
int compare_durations(const char *x, const char *y) {
  Duration a, b;
  if (!read_duration(x, &a, false, false) || !read_duration(y, &b, false, false)) return 2;
  static constexpr int kReferences[4][2] = {{1696, 9}, {1697, 2}, {1903, 3}, {1903, 7}};
  int verdict = 3;
  for (const auto &r : kReferences) {
    __int128 sa = at_reference(a, r[0], r[1]), sb = at_reference(b, r[0], r[1]);
    int c = sa < sb ? -1 : sa > sb ? 1 : 0;
    if (c == 0) {
      // Fractions of a second count with the sign of their duration.
      __int128 fa = a.negative ? -static_cast<__int128>(a.fraction) : a.fraction;
      __int128 fb = b.negative ? -static_cast<__int128>(b.fraction) : b.fraction;
      c = fa < fb ? -1 : fa > fb ? 1 : 0;
    }
    if (verdict == 3) verdict = c;
    else if (verdict != c) return 2;
  }
  return verdict;
}

int compare_moments(XsdOrder kind, const char *x, const char *y) {
  XsdMoment a, b;
  if (!xsd_read_moment(kind, x, &a) || !xsd_read_moment(kind, y, &b)) return 2;
  auto order = [](__int128 sa, uint64_t fa, __int128 sb, uint64_t fb) {
    if (sa != sb) return sa < sb ? -1 : 1;
    if (fa != fb) return fa < fb ? -1 : 1;
    return 0;
  };
  if (a.zoned == b.zoned) return order(a.seconds, a.fraction, b.seconds, b.fraction);
  // One side without a zone stands for any zone from -14:00 to +14:00.
  constexpr __int128 kSpan = 14 * 3600;
  const XsdMoment &unzoned = a.zoned ? b : a;
  const XsdMoment &zoned = a.zoned ? a : b;
  // low and high place the zoned time against the two ends of that range. An unzoned noon is below
  // noon UTC of the next day, 24 hours on, but incomparable with the midnight UTC between them, 12
  // hours on.
  int low = order(zoned.seconds, zoned.fraction, unzoned.seconds - kSpan, unzoned.fraction);
  int high = order(zoned.seconds, zoned.fraction, unzoned.seconds + kSpan, unzoned.fraction);
  int c = 2;
  if (low < 0) c = -1;      // zoned before the earliest reading
  else if (high > 0) c = 1;  // zoned after the latest reading
  if (c == 2) return 2;
  // c orders the zoned side against the unzoned one, so it is negated when a is the unzoned side.
  return a.zoned ? c : -c;
}

}  // namespace

bool xsd_duration_valid(const char *text, bool months_only, bool seconds_only) {
  Duration d;
  return text && read_duration(text, &d, months_only, seconds_only);
}

int xsd_compare_values(XsdOrder kind, const char *a, const char *b) {
  if (!a || !b) return 2;
  switch (kind) {
    case XsdOrder::kDecimal:
      return compare_decimals(a, b);
    case XsdOrder::kFloat:
    case XsdOrder::kDouble:
      return compare_floats(a, b, kind == XsdOrder::kFloat);
    case XsdOrder::kDuration:
      return compare_durations(a, b);
    case XsdOrder::kNone:
      return std::strcmp(a, b) == 0 ? 0 : 2;
    default:
      return compare_moments(kind, a, b);
  }
}

// "0012.50" counts 3 digits, 1 of them in the fraction; "0.05" counts 2 and 2, as the zero after
// the point is kept. The outputs are written only on success.
bool xsd_decimal_digits(const char *text, int64_t *total, int64_t *fraction) {
  Decimal d;
  if (!text || !read_decimal(text, &d)) return false;
  *fraction = static_cast<int64_t>(d.frac_count);
  *total = static_cast<int64_t>(d.int_count + d.frac_count);
  if (*total == 0) *total = 1;  // zero has one digit
  return true;
}
