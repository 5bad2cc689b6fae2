// Lexical spaces and canonical forms of the built-in atomic types.
#include "xpath/values/cast_lexical.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "parser/wf/wf_chars.h"

namespace {

using std::string_view;

// Checks a text against the lexical space of a named atomic type and writes the form a cast
// yields. xpath_cast_lexical normalises white space into the far part of the caller's buffer, then
// hands that view to the parser for the type, which writes its result from the start of the same
// buffer. Dates, integers, durations and binaries are rewritten in canonical form; the other types
// are just validated and keep their normalised text. Parsers report malformed text as Invalid
// before they report a well-formed value that is too large as Overflow. xpath_read_date_fields
// shares the date parser but returns the fields.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The four white space characters of XML; others, such as the no-break space, count as content and
// are not collapsed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool one_of(string_view name, std::initializer_list<string_view> names) {
  for (string_view n : names)
    if (n == name) return true;
  return false;
}

// ---- whitespace facet ----

enum class Whitespace { Preserve, Replace, Collapse };

// Names not listed here collapse, which covers numbers, dates and the name types.
Whitespace whitespace_of(string_view type) {
  if (type == "xs:string" || type == "xs:untypedAtomic") return Whitespace::Preserve;
  if (type == "xs:normalizedString") return Whitespace::Replace;
  return Whitespace::Collapse;
}

// Writes the text with the facet applied; returns its length.
size_t apply_whitespace(string_view text, Whitespace facet, char *out) {
  size_t o = 0;
  if (facet != Whitespace::Collapse) {
    for (char c : text) out[o++] = facet == Whitespace::Replace && is_blank(c) ? ' ' : c;
  } else {
    // A blank is only remembered and written when a later character needs it, so runs shrink to
    // one space and trailing blanks vanish: "  a \t b " becomes "a b".
    bool pending = false;
    for (char c : text) {
      if (is_blank(c)) {
        // Nothing has been written yet while o is 0, so leading blanks leave no pending space.
        pending = o > 0;
        continue;
      }
      if (pending) out[o++] = ' ';
      pending = false;
      out[o++] = c;
    }
  }
  out[o] = '\0';
  return o;
}

// ---- names and tokens ----

// Walks the UTF-8 text code point by code point; false on a malformed
// sequence or when `accept(cp, index)` refuses one.
template <typename Accept>
bool each_code_point(string_view text, Accept accept) {
  auto p = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *end = p + text.size();
  for (size_t index = 0; p < end; ++index) {
    uint32_t cp = *p;
    int n = 1;
    // ASCII bytes stand for themselves and skip the decoder; the result of decoding is the step to
    // the next code point, so zero or less has to end the walk.
    if (cp >= 0x80 && (n = qv::wf::decode_utf8(p, end, &cp)) <= 0) return false;
    if (!accept(cp, index)) return false;
    p += n;
  }
  return true;
}

// An empty text is refused up front, since the walk would accept it without a single test. XML
// counts the colon as a name character, which is why it needs its own check ahead of the character
// classes.
bool valid_name(string_view text, bool colon_allowed) {
  return !text.empty() && each_code_point(text, [&](uint32_t cp, size_t index) {
           if (cp == ':' && !colon_allowed) return false;
           return index == 0 ? qv::wf::is_name_start_cp(cp) : qv::wf::is_name_cp(cp);
         });
}

// Unlike valid_name, the first character gets no stricter test, so "-1" is accepted here.
bool valid_nmtoken(string_view text) {
  return !text.empty() && each_code_point(text, [](uint32_t cp, size_t) { return qv::wf::is_name_cp(cp); });
}

// [a-zA-Z]{1,8}(-[a-zA-Z0-9]{1,8})*
bool valid_language(string_view text) {
  size_t i = 0;
  bool first = true;
  while (true) {
    size_t start = i;
    while (i < text.size() && (is_alpha(text[i]) || (!first && is_digit(text[i])))) ++i;
    // An empty subtag ends the match as well as one over eight characters, so "en-" and "en--US"
    // fail while "en-US" passes.
    if (i == start || i - start > 8) return false;
    if (i == text.size()) return true;
    if (text[i] != '-') return false;
    ++i;
    first = false;
  }
}

// Splits at the first colon and allows none in either half, so "a:b:c" fails on its local part,
// and ":a" and "a:" fail on an empty half.
bool valid_qname(string_view text) {
  size_t colon = text.find(':');
  if (colon == string_view::npos) return valid_name(text, false);
  return valid_name(text.substr(0, colon), false) && valid_name(text.substr(colon + 1), false);
}

// ---- numbers ----

// Digits from `i`; returns the index after them.
size_t skip_digits(string_view t, size_t i) {
  while (i < t.size() && is_digit(t[i])) ++i;
  return i;
}

// (+|-)?([0-9]+(\.[0-9]*)?|\.[0-9]+); returns the index after it, or 0
// when nothing matches.
size_t decimal_end(string_view t) {
  size_t i = t.size() > 0 && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  size_t whole = skip_digits(t, i);
  size_t end = whole;
  if (end < t.size() && t[end] == '.') end = skip_digits(t, end + 1);
  // Needs a digit on at least one side of the point: "5." ends at 2 and ".5" at 2, but for "."
  // whole is 0 and end is 1, which counts as no digits.
  bool digits = whole > i || end > whole + 1;
  return digits ? end : 0;
}

// The empty text must be excluded explicitly: decimal_end gives 0 for it, which equals its size.
bool valid_decimal(string_view t) { return !t.empty() && decimal_end(t) == t.size(); }

bool valid_floating(string_view t) {
  if (t == "INF" || t == "-INF" || t == "+INF" || t == "NaN") return true;
  size_t end = decimal_end(t);
  if (end == 0) return false;
  if (end == t.size()) return true;
  if (t[end] != 'e' && t[end] != 'E') return false;
  size_t i = end + 1;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // The second condition demands at least one exponent digit, so "1e" and "1e+" are refused.
  return skip_digits(t, i) == t.size() && skip_digits(t, i) > i;
}

// Bounds are kept as text because xs:integer has no size limit and the top of xs:unsignedLong does
// not fit a signed 64-bit number. They must be in canonical form for compare_integers.
struct IntegerBounds {
  string_view name;
  string_view low;   // empty: no lower bound
  string_view high;  // empty: no upper bound
};

constexpr IntegerBounds kIntegerBounds[] = {
    {"xs:integer", "", ""},
    {"xs:nonPositiveInteger", "", "0"},
    {"xs:negativeInteger", "", "-1"},
    {"xs:long", "-9223372036854775808", "9223372036854775807"},
    {"xs:int", "-2147483648", "2147483647"},
    {"xs:short", "-32768", "32767"},
    {"xs:byte", "-128", "127"},
    {"xs:nonNegativeInteger", "0", ""},
    {"xs:unsignedLong", "0", "18446744073709551615"},
    {"xs:unsignedInt", "0", "4294967295"},
    {"xs:unsignedShort", "0", "65535"},
    {"xs:unsignedByte", "0", "255"},
    {"xs:positiveInteger", "1", ""},
};

// A NULL result also tells xpath_cast_lexical that the type is not an integer type.
const IntegerBounds *integer_bounds(string_view type) {
  for (const IntegerBounds &row : kIntegerBounds)
    if (row.name == type) return &row;
  return nullptr;
}

// Compares two canonical integers (no '+', no leading zeros, "-" for
// negatives, "0" not signed): negative, zero or positive as a < b.
int compare_integers(string_view a, string_view b) {
  bool na = !a.empty() && a[0] == '-', nb = !b.empty() && b[0] == '-';
  if (na != nb) return na ? -1 : 1;
  int sign = na ? -1 : 1;
  // Without leading zeros the longer number has the greater magnitude, and at equal length text
  // order is numeric order; sign turns both results round for negatives. "9" sorts below "10", and
  // "-200" below "-128".
  if (a.size() != b.size()) return a.size() < b.size() ? -sign : sign;
  int c = a.compare(b);
  return c == 0 ? 0 : (c < 0 ? -sign : sign);
}

// [+-]?[0-9]+ within the type's bounds; writes the canonical integer.
CastLexical integer_text(string_view t, const IntegerBounds &bounds, char *out) {
  size_t i = t.size() > 0 && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  // Refuses a lone sign and anything after the digits, including a decimal point.
  if (i == t.size() || skip_digits(t, i) != t.size()) return CastLexical::Invalid;
  bool negative = t[0] == '-';
  // Leading zeros go but the last digit stays: "-007" becomes "-7" and "000" becomes "0".
  size_t first = i;
  while (first + 1 < t.size() && t[first] == '0') ++first;
  string_view digits = t.substr(first);
  // Drops the sign of "-0", so that it can pass the lower bound "0" of the non-negative types.
  if (digits == "0") negative = false;
  size_t o = 0;
  if (negative) out[o++] = '-';
  // Source and target lie in one buffer, 128 bytes or a little more apart, so a long digit string
  // overlaps itself and memcpy would not do.
  std::memmove(out + o, digits.data(), digits.size());
  o += digits.size();
  out[o] = '\0';
  // Bounds are compared after the rewrite, because compare_integers is right for canonical text
  // only; "+0128" is tested as "128" and fails for xs:byte.
  string_view value(out, o);
  if (!bounds.low.empty() && compare_integers(value, bounds.low) < 0) return CastLexical::Invalid;
  if (!bounds.high.empty() && compare_integers(value, bounds.high) > 0) return CastLexical::Invalid;
  return CastLexical::Valid;
}

// ---- durations ----

constexpr uint64_t kLimit = 9223372036854775807ull;

// Adds `count` units of `unit` to `total`; false past the 64-bit range.
bool add_units(uint64_t *total, uint64_t count, uint64_t unit) {
  // Divides instead of multiplying so that the test itself cannot wrap; a zero count is let
  // through first because it would be the divisor.
  if (count != 0 && unit > kLimit / count) return false;
  uint64_t amount = count * unit;
  if (*total > kLimit - amount) return false;
  *total += amount;
  return true;
}

// Appends "<value><designator>" when the value is not zero.
size_t put_part(char *out, size_t o, uint64_t value, char designator) {
  if (value == 0) return o;
  return o + static_cast<size_t>(std::sprintf(out + o, "%llu%c", static_cast<unsigned long long>(value), designator));
}

// -?P(nY)?(nM)?(nD)?(T(nH)?(nM)?(n(.n)?S)?)? with at least one part, the
// type's parts only; canonical form of F&O §10.
CastLexical duration_text(string_view t, string_view type, char *out) {
  // Reads the parts into two totals, months and seconds, since a month has no fixed number of
  // days, and writes the canonical text from those totals. The fraction of a second is kept as
  // digits, so no precision is lost.
  size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
  if (i >= t.size() || t[i] != 'P') return CastLexical::Invalid;
  ++i;
  // The position in this string is the part's place and next is the lowest place still allowed,
  // which enforces order and refuses repeats. 'M' occurs at 1 and 5, so the search starts at 4
  // once 'T' has been read.
  constexpr string_view kOrder = "YMDTHMS";
  size_t next = 0;
  bool any = false, time = false, overflow = false;
  uint64_t months = 0, seconds = 0;
  string_view fraction;
  while (i < t.size()) {
    if (t[i] == 'T') {
      // A second 'T', or one with nothing behind it as in "P1DT", is malformed.
      if (time || i + 1 >= t.size()) return CastLexical::Invalid;
      time = true;
      next = 4;
      ++i;
      continue;
    }
    size_t start = i;
    i = skip_digits(t, i);
    if (i == start || i >= t.size()) return CastLexical::Invalid;
    string_view whole = t.substr(start, i - start);
    string_view frac;
    if (t[i] == '.') {
      size_t f = i + 1;
      i = skip_digits(t, f);
      // Only seconds may have a fraction, and it needs a digit, so "PT1.5H" and "PT1.S" are
      // refused.
      if (i == f || i >= t.size() || t[i] != 'S') return CastLexical::Invalid;
      frac = t.substr(f, i - f);
    }
    size_t place = kOrder.find(t[i], time ? 4 : 0);
    // In "P1M2Y" the month sets next to 2, so the year at place 0 is refused. "P1H" is refused
    // because the hour at place 4 needs a 'T' before it.
    if (place == string_view::npos || place < next || place == 3 || (!time && place > 2)) return CastLexical::Invalid;
    next = place + 1;
    any = true;
    ++i;
    uint64_t value = 0;
    for (char c : whole) {
      // Stops while value * 10 + 9 still fits the limit. Overflow is noted rather than returned at
      // once, because the rest of the text may yet prove malformed and Invalid takes precedence.
      if (value > (kLimit - 9) / 10) {
        overflow = true;
        break;
      }
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Factors by place: years count as 12 months and days as 86400 seconds, so "P1Y2M" adds up to
    // 14 months. The entry for 'T' is never used as a factor.
    static constexpr uint64_t kUnit[] = {12, 1, 86400, 0, 3600, 60, 1};
    if (place <= 1) overflow = overflow || !add_units(&months, value, kUnit[place]);
    else overflow = overflow || !add_units(&seconds, value, kUnit[place]);
    if (place == 6) fraction = frac;
  }
  if (!any || (time && next == 4)) return CastLexical::Invalid;
  // Looks at the designators written, not at the totals, because a zero part still breaks the
  // subtype: "P0Y" is no xs:dayTimeDuration.
  bool has_months = false, has_seconds = false;
  for (size_t k = 0; k < t.size(); ++k) {
    char c = t[k];
    // Past the 'T' an 'M' means minutes, so the scan must stop there.
    if (c == 'T') break;
    if (c == 'Y' || c == 'M') has_months = true;
    if (c == 'D') has_seconds = true;
  }
  has_seconds = has_seconds || time;
  if (type == "xs:yearMonthDuration" && has_seconds) return CastLexical::Invalid;
  if (type == "xs:dayTimeDuration" && has_months) return CastLexical::Invalid;
  if (overflow) return CastLexical::Overflow;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  // Tested after the fraction has lost its trailing zeros, so "-PT0.00S" counts as zero and loses
  // its sign.
  bool zero = months == 0 && seconds == 0 && fraction.empty();
  size_t o = 0;
  if (t[0] == '-' && !zero) out[o++] = '-';
  out[o++] = 'P';
  // Splitting the totals carries small units into larger ones: "P14M" becomes "P1Y2M" and "PT90M"
  // becomes "PT1H30M". Months are never carried into days.
  o = put_part(out, o, months / 12, 'Y');
  o = put_part(out, o, months % 12, 'M');
  o = put_part(out, o, seconds / 86400, 'D');
  uint64_t rest = seconds % 86400;
  if (rest != 0 || !fraction.empty()) {
    out[o++] = 'T';
    o = put_part(out, o, rest / 3600, 'H');
    o = put_part(out, o, rest % 3600 / 60, 'M');
    // Whole seconds are written even when they are 0 if a fraction follows, giving "PT0.5S";
    // put_part would leave them out.
    if (rest % 60 != 0 || !fraction.empty()) {
      o += static_cast<size_t>(std::sprintf(out + o, "%llu", static_cast<unsigned long long>(rest % 60)));
      if (!fraction.empty()) {
        out[o++] = '.';
        // The fraction still points into the source text further up the buffer, so what is written
        // before it must stay below the source offset. The parts are 64-bit numbers at most, which
        // keeps them well short of it.
        std::memmove(out + o, fraction.data(), fraction.size());
        o += fraction.size();
      }
      out[o++] = 'S';
    }
  }
  // A zero value has produced a bare 'P' so far; it is overwritten from the start with the zero
  // form of its type.
  if (zero) o = static_cast<size_t>(std::sprintf(out, "%s", type == "xs:yearMonthDuration" ? "P0M" : "PT0S"));
  out[o] = '\0';
  return CastLexical::Valid;
}

// ---- dates and times ----

// Which fields a date or time type has, in lexical order.
struct DateShape {
  string_view type;
  bool year, month, day, time;
  const char *prefix;  // the dashes of the gregorian types
};

// Prefixes are matched and written as they stand, and the separators between fields are worked out
// from the flags. For xs:gMonthDay that gives "--", month, '-', day.
constexpr DateShape kShapes[] = {
    {"xs:dateTime", true, true, true, true, ""},     {"xs:dateTimeStamp", true, true, true, true, ""},
    {"xs:date", true, true, true, false, ""},        {"xs:time", false, false, false, true, ""},
    {"xs:gYearMonth", true, true, false, false, ""}, {"xs:gYear", true, false, false, false, ""},
    {"xs:gMonthDay", false, true, true, false, "--"}, {"xs:gDay", false, false, true, false, "---"},
    {"xs:gMonth", false, true, false, false, "--"},
};

const DateShape *date_shape(string_view type) {
  for (const DateShape &shape : kShapes)
    if (shape.type == type) return &shape;
  return nullptr;
}

using DateFields = XsdDateFields;

// Also holds for zero and negative years, since the remainder of an exact multiple is 0: -4 and
// 2000 are leap years, 1900 is not.
bool leap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month indexes the table, so it must already be within 1 to 12.
int days_in_month(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Exactly two digits at `i`.
bool two(string_view t, size_t *i, int *value) {
  // The length is checked before either character is read. On failure neither the position nor the
  // value changes.
  if (*i + 2 > t.size() || !is_digit(t[*i]) || !is_digit(t[*i + 1])) return false;
  *value = (t[*i] - '0') * 10 + (t[*i + 1] - '0');
  *i += 2;
  return true;
}

bool expect(string_view t, size_t *i, char c) {
  if (*i >= t.size() || t[*i] != c) return false;
  ++*i;
  return true;
}

// Years the date arithmetic holds: nine digits, beyond which a date is
// refused as too large (FODT0001) rather than computed wrongly.
constexpr size_t kYearDigits = 9;

// -?([1-9][0-9]{3,}|0[0-9]{3}); false when malformed, `*too_large` when
// well formed but past kYearDigits.
bool read_year(string_view t, size_t *i, int64_t *year, bool *too_large) {
  bool negative = *i < t.size() && t[*i] == '-';
  size_t start = *i + (negative ? 1 : 0);
  size_t end = skip_digits(t, start);
  size_t count = end - start;
  // More than four digits may not begin with a zero: "0001" is fine, "02024" is not.
  if (count < 4 || (count > 4 && t[start] == '0')) return false;
  // Reads just the first nine digits to keep the arithmetic in range. The position then stops
  // inside the year, and read_date_fields skips the remaining digits.
  if (count > kYearDigits) {
    *too_large = true;
    count = kYearDigits;
  }
  end = start + count;
  int64_t v = 0;
  for (size_t k = start; k < end; ++k) v = v * 10 + (t[k] - '0');
  *year = negative ? -v : v;
  *i = end;
  return true;
}

// Z | (+|-)hh:mm with hh:mm at most 14:00.
bool read_zone(string_view t, size_t *i, DateFields *f) {
  // A timezone is optional, so the end of the text is a success that leaves the zone flag
  // untouched.
  if (*i == t.size()) return true;
  f->zone = true;
  if (t[*i] == 'Z') return ++*i, true;
  if (t[*i] != '+' && t[*i] != '-') return false;
  int sign = t[*i] == '-' ? -1 : 1;
  ++*i;
  int h = 0, m = 0;
  if (!two(t, i, &h) || !expect(t, i, ':') || !two(t, i, &m)) return false;
  // Compares total minutes against 840, so "+14:00" passes and "+14:01" fails although its hour
  // alone is in range.
  if (m > 59 || h * 60 + m > 14 * 60) return false;
  f->zone_minutes = sign * (h * 60 + m);
  return true;
}

bool read_time(string_view t, size_t *i, DateFields *f) {
  if (!two(t, i, &f->hour) || !expect(t, i, ':') || !two(t, i, &f->minute) || !expect(t, i, ':') ||
      !two(t, i, &f->second))
    return false;
  if (*i < t.size() && t[*i] == '.') {
    size_t start = *i + 1;
    *i = skip_digits(t, start);
    if (*i == start) return false;
    f->fraction = t.substr(start, *i - start);
    while (!f->fraction.empty() && f->fraction.back() == '0') f->fraction.remove_suffix(1);
  }
  // A second of 60 is refused, so leap seconds have no place in these types.
  if (f->minute > 59 || f->second > 59) return false;
  // Hour 24 is accepted for exact midnight only. Trailing zeros of the fraction are already gone,
  // so "24:00:00.000" passes and "24:00:00.1" does not.
  return f->hour < 24 || (f->hour == 24 && f->minute == 0 && f->second == 0 && f->fraction.empty());
}

bool read_date_fields(string_view t, const DateShape &shape, DateFields *f, bool *too_large) {
  size_t i = 0;
  size_t dashes = std::strlen(shape.prefix);
  if (t.substr(0, dashes) != shape.prefix) return false;
  i = dashes;
  if (shape.year && !read_year(t, &i, &f->year, too_large)) return false;
  // Parsing goes on behind an oversized year, so that a malformed remainder is still reported as
  // Invalid and not as Overflow.
  if (*too_large) i = skip_digits(t, i);
  if (shape.month) {
    if (shape.year && !expect(t, &i, '-')) return false;
    if (!two(t, &i, &f->month) || f->month < 1 || f->month > 12) return false;
  }
  if (shape.day) {
    // The '-' is expected only when a year or month came before; for xs:gDay the day follows the
    // prefix "---" directly.
    if ((shape.month || shape.year) && !expect(t, &i, '-')) return false;
    // The day limit depends on year and month, so those must be read first. For xs:gDay and
    // xs:gMonthDay the fields not read keep the values DateFields starts with, and the limit rests
    // on them.
    if (!two(t, &i, &f->day) || f->day < 1 || f->day > days_in_month(f->year, f->month)) return false;
  }
  if (shape.time) {
    if ((shape.year || shape.day) && !expect(t, &i, 'T')) return false;
    if (!read_time(t, &i, f)) return false;
  }
  // Whatever is left after the optional timezone makes the whole text invalid.
  return read_zone(t, &i, f) && i == t.size();
}

// Midnight at 24:00:00 is the next day's 00:00:00.
void roll_midnight(DateFields *f, bool with_date) {
  if (f->hour != 24) return;
  f->hour = 0;
  // xs:time has no day to advance, so 24:00:00 simply becomes 00:00:00.
  if (!with_date) return;
  // The carry can run through all three fields: 2023-12-31T24:00:00 becomes 2024-01-01T00:00:00.
  if (++f->day > days_in_month(f->year, f->month)) {
    f->day = 1;
    if (++f->month > 12) {
      f->month = 1;
      ++f->year;
    }
  }
}

size_t write_year(char *out, size_t o, int64_t year) {
  // The sign is written apart from the digits so that the padding to four applies to the digits
  // alone: -5 gives "-0005".
  const char *sign = year < 0 ? "-" : "";
  unsigned long long magnitude = static_cast<unsigned long long>(year < 0 ? -year : year);
  return o + static_cast<size_t>(std::sprintf(out + o, "%s%04llu", sign, magnitude));
}

// Keeps the timezone as given and does not shift the value to UTC. Fields are parsed completely
// before the first byte of output is written.
CastLexical date_text(string_view t, const DateShape &shape, char *out) {
  DateFields f;
  bool too_large = false;
  if (!read_date_fields(t, shape, &f, &too_large)) return CastLexical::Invalid;
  if (too_large) return CastLexical::Overflow;
  // xs:dateTimeStamp is xs:dateTime with its timezone required (XSD 1.1).
  if (!f.zone && shape.type == "xs:dateTimeStamp") return CastLexical::Invalid;
  roll_midnight(&f, shape.day);
  size_t o = 0;
  o += static_cast<size_t>(std::sprintf(out, "%s", shape.prefix));
  if (shape.year) o = write_year(out, o, f.year);
  if (shape.month) o += static_cast<size_t>(std::sprintf(out + o, "%s%02d", shape.year ? "-" : "", f.month));
  if (shape.day) o += static_cast<size_t>(std::sprintf(out + o, "%s%02d", shape.month ? "-" : "", f.day));
  if (shape.time) {
    o += static_cast<size_t>(
        std::sprintf(out + o, "%s%02d:%02d:%02d", shape.year ? "T" : "", f.hour, f.minute, f.second));
    if (!f.fraction.empty()) {
      out[o++] = '.';
      // The digits are still those of the source text; the fields written before them are short
      // enough not to reach it.
      std::memmove(out + o, f.fraction.data(), f.fraction.size());
      o += f.fraction.size();
    }
  }
  // "+00:00" and "-00:00" both become "Z". A value without a timezone gets no suffix, which keeps
  // it distinct from UTC.
  if (f.zone && f.zone_minutes == 0) {
    out[o++] = 'Z';
  } else if (f.zone) {
    // Splits the absolute value, since division of a negative number would give two negative
    // parts: -330 is written as "-05:30".
    int m = f.zone_minutes < 0 ? -f.zone_minutes : f.zone_minutes;
    o += static_cast<size_t>(std::sprintf(out + o, "%c%02d:%02d", f.zone_minutes < 0 ? '-' : '+', m / 60, m % 60));
  }
  out[o] = '\0';
  return CastLexical::Valid;
}

// ---- binaries ----

constexpr string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

CastLexical hex_text(string_view t, char *out) {
  // Two digits make one byte, so an odd count is malformed; the empty text is valid and stands for
  // no bytes.
  if (t.size() % 2 != 0) return CastLexical::Invalid;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    // Upper case is the canonical form, so "0a" becomes "0A".
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (!is_digit(c) && !(c >= 'A' && c <= 'F')) return CastLexical::Invalid;
    out[i] = c;
  }
  out[t.size()] = '\0';
  return CastLexical::Valid;
}

// Base64 of XML Schema: groups of four digits, single spaces allowed
// between them (the collapsed text), '=' padding only at the end, and the
// digit before the padding with no bits beyond the data.
CastLexical base64_text(string_view t, char *out) {
  size_t o = 0;
  // Drops every space first, so the checks below see digits and padding only and the canonical
  // text has no spaces.
  for (char c : t)
    if (c != ' ') out[o++] = c;
  out[o] = '\0';
  string_view digits(out, o);
  if (o % 4 != 0) return CastLexical::Invalid;
  // Counts at most two padding signs. A third one, or one further inside, is then met by the digit
  // check below and refused.
  size_t pad = 0;
  while (pad < 2 && pad < o && digits[o - 1 - pad] == '=') ++pad;
  for (size_t i = 0; i + pad < o; ++i)
    if (kBase64Digits.find(digits[i]) == string_view::npos) return CastLexical::Invalid;
  if (pad > 0) {
    size_t last = kBase64Digits.find(digits[o - 1 - pad]);
    // Two padding signs leave one byte in two digits, so 4 bits of the last digit are spare; one
    // sign leaves 2. "QQ==" passes because Q is 16 and 16 & 15 is 0, while "QR==" fails because 17
    // & 15 is 1.
    unsigned spare = pad == 2 ? 15 : 3;  // the bits of the last digit past the data
    if ((last & spare) != 0) return CastLexical::Invalid;
  }
  return CastLexical::Valid;
}

// Being listed makes a type known. Those without a test of their own in xpath_cast_lexical, such
// as xs:token and xs:anyURI, accept any text once its white space is normalised.
bool string_family(string_view type) {
  return one_of(type, {"xs:normalizedString", "xs:token", "xs:language", "xs:NMTOKEN", "xs:Name", "xs:NCName",
                       "xs:ID", "xs:IDREF", "xs:ENTITY", "xs:anyURI"});
}

}  // namespace

// No white space is removed here, so the text must come already collapsed. The fraction in the
// fields is a view into that text. On false the fields may be partly filled, and a year over nine
// digits is also answered with false. A missing timezone is accepted even for xs:dateTimeStamp.
bool xpath_read_date_fields(string_view type, string_view text, XsdDateFields *fields) {
  const DateShape *shape = date_shape(type);
  bool too_large = false;
  if (shape == nullptr || !read_date_fields(text, *shape, fields, &too_large) || too_large) return false;
  roll_midnight(fields, shape->day);
  return true;
}

// The caller's buffer needs room for the text plus 129 bytes: the 128 bytes of offset and the
// closing NUL. For an Unknown type nothing is written to it.
CastLexical xpath_cast_lexical(string_view target, string_view text, char *out) {
  const DateShape *shape = date_shape(target);
  const IntegerBounds *bounds = integer_bounds(target);
  bool known = string_family(target) || shape != nullptr || bounds != nullptr ||
               one_of(target, {"xs:boolean", "xs:double", "xs:float", "xs:decimal", "xs:duration",
                               "xs:yearMonthDuration", "xs:dayTimeDuration", "xs:hexBinary", "xs:base64Binary",
                               "xs:QName"});
  if (!known) return CastLexical::Unknown;
  // The normalised text is kept past the first kSourceOffset bytes of
  // `out`: a canonical form is written from the start and never grows more
  // than that beyond the text it has read.
  constexpr size_t kSourceOffset = 128;
  char *source = out + kSourceOffset;
  size_t length = apply_whitespace(text, whitespace_of(target), source);
  string_view t(source, length);
  // Gives an early refusal an empty result. Later refusals can leave text behind, such as an
  // integer outside its bounds, so the content has meaning only together with Valid.
  out[0] = '\0';
  if (shape != nullptr) return date_text(t, *shape, out);
  if (bounds != nullptr) return integer_text(t, *bounds, out);
  if (target == "xs:duration" || target == "xs:yearMonthDuration" || target == "xs:dayTimeDuration")
    return duration_text(t, target, out);
  if (target == "xs:hexBinary") return hex_text(t, out);
  if (target == "xs:base64Binary") return base64_text(t, out);
  // The remaining types are not rewritten: "1.50" stays "1.50" for xs:decimal and "1" stays "1"
  // for xs:boolean. The length includes the NUL, and the regions overlap once the text is longer
  // than the offset.
  std::memmove(out, source, length + 1);
  // The view must follow the text to its new place, because the move may have overwritten the
  // start of the source.
  t = string_view(out, length);
  // Stays true for types that none of the branches name, where normalising the white space was the
  // whole cast.
  bool valid = true;
  if (target == "xs:boolean") valid = one_of(t, {"true", "false", "1", "0"});
  else if (target == "xs:double" || target == "xs:float") valid = valid_floating(t);
  else if (target == "xs:decimal") valid = valid_decimal(t);
  else if (target == "xs:QName") valid = valid_qname(t);
  else if (target == "xs:language") valid = valid_language(t);
  else if (target == "xs:NMTOKEN") valid = valid_nmtoken(t);
  else if (target == "xs:Name") valid = valid_name(t, true);
  else if (one_of(target, {"xs:NCName", "xs:ID", "xs:IDREF", "xs:ENTITY"})) valid = valid_name(t, false);
  return valid ? CastLexical::Valid : CastLexical::Invalid;
}
