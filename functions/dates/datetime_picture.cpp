// The picture formatter behind format-date, format-time and
// format-dateTime. A picture is literal text with "[[" and "]]" standing
// for brackets, and markers "[" component presentation? ("," width)? "]"
// whose white space is ignored.
#include "functions/dates/datetime_picture.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "functions/numbers/numbering.h"
#include "functions/support/text_buffer.h"

namespace {

// Held in lower case because put_name only raises letters; the case written comes from the
// marker's token.
constexpr std::string_view kPictureMonthNames[12] = {"january", "february", "march",     "april",   "may",      "june",
                                              "july",    "august",   "september", "october", "november", "december"};
// Monday comes first, so the index is iso_weekday minus 1.
constexpr std::string_view kPictureDayNames[7] = {"monday", "tuesday",  "wednesday", "thursday",
                                           "friday", "saturday", "sunday"};
// The day names cut to four letters or more, where the full names are longer.
constexpr std::string_view kDayAbbreviations[7] = {"mon", "tues", "weds", "thurs", "fri", "sat", "sun"};
// The calendar names the recommendation defines; of these AD and ISO are
// the ones written here.
constexpr std::string_view kCalendars[] = {"AD", "AH", "AME", "AM", "AP", "AS", "BE", "CB", "CE", "CL",
                                           "CS", "EE", "FE",  "ISO", "JE", "KE", "KY", "ME", "MS", "NS",
                                           "OS", "RS", "SE",  "SH", "SS", "TE", "VE", "VS"};
// No width limit given.
constexpr int32_t kUnbounded = -1;

// What put_marker needs of the value being formatted. The fraction is a view into the caller's
// text, so that text must outlive it.
struct Value {
  XPathDateTimeParts parts;
  // Taken from the text and not from parts.seconds, as a double could not give back the digits
  // exactly as written.
  std::string_view fraction;  // digits after the seconds' '.', trailing zeros removed
  DateTimeKind kind;
};

// One marker taken apart by read_marker. The presentation is a view into the buffer that
// dt_picture_format refills for the next marker, so a Marker must not be used beyond its own round
// of the loop.
struct Marker {
  char component;
  std::string_view presentation;  // the format token, modifiers removed
  // 'o' asks put_number for ordinals and 't' asks put_zone for "Z"; 'c' and 'a' are accepted and
  // change nothing.
  char second;                    // 'o', 'c', 'a', 't' or 0
  // Tells an absent width from "*", since both leave the limits at kUnbounded. [Y01] cuts 1994 to
  // 94, while [Y01,*] keeps 1994.
  bool has_width;
  int32_t min_width;  // kUnbounded for '*'
  int32_t max_width;  // kUnbounded for '*' or absent
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Day of the week, 1 for Monday to 7 for Sunday.
int iso_weekday(int64_t day_number) {
  // The added 7 keeps the sum positive for days before 1970, where % gives a negative remainder.
  // Day 0 gives 3, so Thursday is 4; day -1 gives 9 % 7 = 2, so Wednesday is 3.
  int64_t w = ((day_number % 7) + 7 + 3) % 7;  // 1970-01-01 was a Thursday
  return static_cast<int>(w) + 1;
}

int64_t day_number(const XPathDateTimeParts &p) { return h_days_from_civil(p.year, p.month, p.day); }

// Counts from 1, so 1 January is day 1.
int64_t day_of_year(const XPathDateTimeParts &p) { return day_number(p) - h_days_from_civil(p.year, 1, 1) + 1; }

// ISO 8601 week of the year.
int64_t iso_week(const XPathDateTimeParts &p) {
  // A year has 53 weeks when it starts on a Thursday, or when it is a leap year starting on a
  // Wednesday and so ends on a Thursday.
  auto weeks_in = [](int64_t year) {
    int jan1 = iso_weekday(h_days_from_civil(year, 1, 1));
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return jan1 == 4 || (leap && jan1 == 3) ? 53 : 52;
  };
  // The result can be 0 or one too many near the ends of the year. 2021-01-01 is a Friday: (1 - 5
  // + 10) / 7 = 0, so it lies in the last week of 2020, week 53.
  int64_t week = (day_of_year(p) - iso_weekday(day_number(p)) + 10) / 7;
  if (week < 1) return weeks_in(static_cast<int64_t>(p.year) - 1);
  // 2024-12-30 is a Monday and day 365: (365 - 1 + 10) / 7 = 53, but 2024 has 52 weeks, so the day
  // is in week 1 of the next year.
  if (week > weeks_in(p.year)) return 1;
  return week;
}

// Week of the month: weeks start on Monday and the first week is the one
// holding the month's first Thursday; days before it belong to the last
// week of the month before.
int64_t month_week(int64_t year, int64_t month, int64_t day) {
  int first = iso_weekday(h_days_from_civil(year, month, 1));
  // A month starting on Thursday gives 2 - 4 = -2, the Monday three days before the 1st; one
  // starting on Friday gives 9 - 5 = 4, the Monday after it.
  int64_t first_monday = first <= 4 ? 2 - first : 9 - first;  // day of the month, may be <= 0
  if (day >= first_monday) return (day - first_monday) / 7 + 1;
  // The day precedes week 1, so it is counted on from the month before; January steps back to
  // December of the previous year.
  int64_t y = month == 1 ? year - 1 : year, m = month == 1 ? 12 : month - 1;
  int64_t days_before = h_days_from_civil(year, month, 1) - h_days_from_civil(y, m, 1);
  int prev_first = iso_weekday(h_days_from_civil(y, m, 1));
  int64_t prev_monday = prev_first <= 4 ? 2 - prev_first : 9 - prev_first;
  // For 2021-01-01, December 2020 has 31 days and starts on a Tuesday, so prev_monday is 0 and (31
  // + 1 - 0) / 7 + 1 gives week 5.
  return (days_before + day - prev_monday) / 7 + 1;
}

// Reads one side of a width: "*" or a number of at least 1. *out may have been written even when
// the result is false.
bool read_width(std::string_view text, int32_t *out) {
  if (text == "*") {
    *out = kUnbounded;
    return true;
  }
  // Six digits at most keep v far from overflowing. The empty text is what a marker such as "[Y,]"
  // or "[Y,2-]" leaves here.
  if (text.empty() || text.size() > 6) return false;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return v >= 1;
}

// Reads a marker's text (white space removed); false for a bad marker.
bool read_marker(std::string_view text, Marker *m) {
  *m = Marker{0, {}, 0, false, kUnbounded, kUnbounded};
  if (text.empty() || std::strchr("YMDdFWwHhPmsfZzCE", text[0]) == nullptr) return false;
  m->component = text[0];
  std::string_view rest = text.substr(1);
  // The last comma starts the width, because a token may hold commas as grouping separators.
  // "[Y9,999,*]" has the token "9,999", but "[Y9,999]" is the token "9" with a width of 999.
  size_t comma = rest.rfind(',');
  if (comma != std::string_view::npos) {
    std::string_view width = rest.substr(comma + 1);
    rest = rest.substr(0, comma);
    m->has_width = true;
    size_t dash = width.find('-');
    // Without a dash the substring is the whole width. It sets the minimum alone, so "[Y,4]"
    // leaves the maximum unbounded.
    if (!read_width(width.substr(0, dash), &m->min_width)) return false;
    if (dash != std::string_view::npos) {
      if (!read_width(width.substr(dash + 1), &m->max_width)) return false;
      if (m->max_width != kUnbounded && m->min_width != kUnbounded && m->max_width < m->min_width) return false;
    }
  }
  // A single character is kept as the token, so "[Da]" has the token "a", while "[D1o]" splits
  // into "1" and the modifier 'o'.
  if (rest.size() > 1 && std::strchr("ocat", rest.back()) != nullptr) {
    m->second = rest.back();
    rest.remove_suffix(1);
  }
  m->presentation = rest;
  return true;
}

// The strings list the components that a date or a time lacks. The timezone and calendar letters
// are in neither, so they are allowed for all three kinds.
bool available(char component, DateTimeKind kind) {
  if (kind == DateTimeKind::Date) return std::strchr("HhPmsf", component) == nullptr;
  if (kind == DateTimeKind::Time) return std::strchr("YMDdFWwE", component) == nullptr;
  return true;
}

// Used by put_zone, which writes the sign itself and passes magnitudes. The buffer holds any
// int64_t, which needs at most 20 characters.
void put_decimal(TextBuffer *out, int64_t value, int32_t min_digits, uint32_t zero) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  NumberingToken token{NumberingStyle::Digits, "1", zero, 1, 0, 0, 0};
  numbering_write(token, std::string_view(digits, static_cast<size_t>(r.ptr - digits)), min_digits, false, out);
}

// A name in the case the token asks for ("N" upper, "n" lower, else
// title), cut to the width, padded with spaces to the minimum.
void put_name(TextBuffer *out, std::string_view name, const Marker &m, size_t shortest) {
  // The length is cut to max_width but not below `shortest`. "december" with a maximum of 3 gives
  // "dec", and a maximum of 2 still gives "dec", as months pass 3 for `shortest`.
  size_t length = name.size();
  if (m.max_width != kUnbounded && static_cast<size_t>(m.max_width) < length)
    length = static_cast<size_t>(m.max_width) < shortest ? shortest : static_cast<size_t>(m.max_width);
  // Keeps the loop inside the name if `shortest` is greater than the name's length.
  if (length > name.size()) length = name.size();
  for (size_t i = 0; i < length; ++i) {
    char c = name[i];
    // An empty presentation falls into the title case here, so "[F]" writes "Monday".
    bool upper = m.presentation == "N" || (m.presentation != "n" && (i == 0 || name[i - 1] == ' '));
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    text_buffer_put_char(out, c);
  }
  if (m.min_width != kUnbounded)
    for (size_t i = length; i < static_cast<size_t>(m.min_width); ++i) text_buffer_put_char(out, ' ');
}

bool is_name_token(std::string_view p) { return p == "N" || p == "n" || p == "Nn"; }

// A number component by its token and width.
bool put_number(TextBuffer *out, int64_t value, const Marker &m, std::string_view fallback) {
  NumberingToken token{};
  // A name token that arrives here has no name to write, as in "[Dn]", so the component's default
  // format is used instead.
  std::string_view presentation = m.presentation.empty() || is_name_token(m.presentation) ? fallback : m.presentation;
  if (!numbering_parse(presentation, &token)) return false;
  // A minimum of 0 leaves the number of digits to the token.
  int32_t min_digits = m.has_width && m.min_width != kUnbounded ? m.min_width : 0;
  int32_t max_digits = m.has_width ? m.max_width : kUnbounded;
  if (m.component == 'Y') {
    // The year loses its sign; the era marker [E] is what tells the two sides apart.
    if (value < 0) value = -value;
    // A two-digit token without a width shortens the year, so "[Y01]" writes 1994 as 94. Any
    // width, even "*", turns this off.
    if (max_digits == kUnbounded && !m.has_width && token.style == NumberingStyle::Digits &&
        token.mandatory + token.optional == 2)
      max_digits = 2;
    // The bound keeps the power of ten within int64_t. Larger widths need no cut, as a 32-bit year
    // has at most 10 digits.
    if (max_digits != kUnbounded && max_digits < 18) {
      int64_t limit = 1;
      for (int32_t i = 0; i < max_digits; ++i) limit *= 10;
      value %= limit;
    }
  }
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
  // Padding below is measured from here in bytes, so a minus sign counts towards the minimum
  // width.
  size_t start = out->length;
  if (value < 0) text_buffer_put_char(out, '-');
  numbering_write(token, std::string_view(digits, static_cast<size_t>(r.ptr - digits)), min_digits, m.second == 'o',
                  out);
  // Letters, numerals and words are padded with spaces to the minimum.
  if (token.style != NumberingStyle::Digits && min_digits > 0 && !out->failed)
    for (size_t n = out->length - start; n < static_cast<size_t>(min_digits); ++n) text_buffer_put_char(out, ' ');
  return true;
}

// A fractional-seconds token reads from the left: mandatory digits, then
// optional '#' digits, with separators between digits ("0'0'0").
struct FractionToken {
  // Kept for fraction_separator_after, which scans the token again for each digit position.
  std::string_view text;
  uint32_t zero = '0';
  int32_t mandatory = 0, optional = 0;
};

// Accepts digits of one family, then '#', with single separators between them. Starting as if a
// separator had just been seen refuses an empty token and a leading separator; the final test
// refuses a trailing one.
bool read_fraction_token(std::string_view text, FractionToken *out) {
  out->text = text;
  bool previous_separator = true;
  for (size_t i = 0; i < text.size();) {
    uint32_t c = numbering_next_code_point(text, &i);
    if (uint32_t zero = numbering_digit_zero(c)) {
      // A digit after '#' or from another digit family than the first one makes the token invalid.
      if (out->optional > 0 || (out->mandatory > 0 && zero != out->zero)) return false;
      out->zero = zero;
      ++out->mandatory;
      previous_separator = false;
    } else if (c == '#') {
      ++out->optional;
      previous_separator = false;
    } else {
      // Two separators in a row are refused, and so is an ASCII letter as a separator.
      if (previous_separator || (c < 0x80 && std::isalnum(static_cast<int>(c)))) return false;
      previous_separator = true;
    }
  }
  return !previous_separator;
}

// The separator the token puts after `digits` digits, or 0.
uint32_t fraction_separator_after(const FractionToken &t, int32_t digits) {
  // For "0'00" the result is the quote after 1 digit and 0 after 2. Positions beyond the token
  // give 0 as well, so extra digits are written without separators.
  int32_t seen = 0;
  for (size_t i = 0; i < t.text.size();) {
    uint32_t c = numbering_next_code_point(t.text, &i);
    if (c == '#' || numbering_digit_zero(c) != 0)
      ++seen;
    else if (seen == digits)
      return c;
  }
  return 0;
}

// Fractional seconds: the digits truncated to the maximum width, trailing
// zeros dropped down to the minimum, padded with zeros to the minimum.
bool put_fraction(TextBuffer *out, std::string_view fraction, const Marker &m) {
  // A token without a decimal digit ("#", "i", names) stands for "1".
  bool has_digit = false;
  for (size_t i = 0; i < m.presentation.size() && !has_digit;)
    has_digit = numbering_digit_zero(numbering_next_code_point(m.presentation, &i)) != 0;
  FractionToken token;
  if (!read_fraction_token(has_digit ? m.presentation : "1", &token)) return false;
  // One digit position, as in "[f]" or "[f1]", sets no upper limit and shows the whole fraction.
  // Two or more fix the maximum: "[f001]" writes .25 as 250.
  int32_t digits = token.mandatory + token.optional;
  int32_t min_digits = token.mandatory > 0 ? token.mandatory : 1;
  int32_t max_digits = digits > 1 ? digits : kUnbounded;
  if (m.has_width) {
    if (m.min_width != kUnbounded && m.min_width > min_digits) min_digits = m.min_width;
    // The width replaces the token's maximum but can only raise its minimum, so "[f,3-3]" writes
    // exactly three digits.
    max_digits = m.max_width;
  }
  // The minimum wins over a smaller maximum: "[f001,1-2]" still writes three digits.
  if (max_digits != kUnbounded && max_digits < min_digits) max_digits = min_digits;
  std::string_view shown = fraction.empty() ? std::string_view("0") : fraction;
  // Digits are cut, not rounded. The cut can expose new zeros, which is why the loop below follows
  // it: 5004 cut to three digits is 500, and becomes 5 when the minimum is 1.
  if (max_digits != kUnbounded && shown.size() > static_cast<size_t>(max_digits))
    shown = shown.substr(0, static_cast<size_t>(max_digits));
  while (shown.size() > static_cast<size_t>(min_digits) && shown.back() == '0') shown.remove_suffix(1);
  size_t total = shown.size() > static_cast<size_t>(min_digits) ? shown.size() : static_cast<size_t>(min_digits);
  for (size_t i = 0; i < total; ++i) {
    if (i > 0)
      if (uint32_t separator = fraction_separator_after(token, static_cast<int32_t>(i)))
        numbering_put_code_point(out, separator);
    char digit = i < shown.size() ? shown[i] : '0';
    // Adding to the family's zero relies on its ten digits having consecutive code points.
    numbering_put_code_point(out, token.zero + static_cast<uint32_t>(digit - '0'));
  }
  return true;
}

// Timezone components: [Z] "+05:30", [z] "GMT+05:30", by the digits and
// separator of the token; "t" writes a zero offset as "Z", [ZZ] the
// military letters.
bool put_zone(TextBuffer *out, const Value &v, const Marker &m) {
  const XPathDateTimeParts &p = v.parts;
  std::string_view token = m.presentation;
  if (token == "Z") {
    // The letter J is left out of kEast because it marks a value without timezone. An offset of
    // +60 gives A, and -300 gives kWest[4], which is R.
    constexpr std::string_view kEast = "ABCDEFGHIKLM", kWest = "NOPQRSTUVWXY";
    if (!p.has_tz) return text_buffer_put(out, "J"), true;
    // The letters cover whole hours up to 12 either way. Another offset, such as +330, falls
    // through to the default token and is written "+05:30".
    if (p.tz_offset % 60 == 0 && p.tz_offset >= -720 && p.tz_offset <= 720) {
      int64_t hours = p.tz_offset / 60;
      text_buffer_put_char(out, hours == 0 ? 'Z' : hours > 0 ? kEast[hours - 1] : kWest[-hours - 1]);
      return true;
    }
    token = "";
  }
  // A missing timezone writes nothing and is no error; this comes before "GMT" so that no bare
  // prefix is left.
  if (!p.has_tz) return true;
  if (m.component == 'z') text_buffer_put(out, "GMT");
  if (token == "N" || token == "n" || token == "Nn") {
    // Limited to [Z], because [z] has already written its "GMT" above.
    if (p.tz_offset == 0 && m.component == 'Z') return text_buffer_put(out, "GMT"), true;
    token = "";
  }
  if (m.second == 't' && p.tz_offset == 0) return text_buffer_put_char(out, 'Z'), true;
  if (token.empty()) token = "01:01";
  // Digits before the first separator, the separator, digits after it.
  uint32_t zero = '0', separator = 0;
  int32_t before = 0, after = 0;
  for (size_t i = 0; i < token.size();) {
    uint32_t c = numbering_next_code_point(token, &i);
    if (uint32_t z = numbering_digit_zero(c)) {
      zero = z;
      (separator ? after : before) += 1;
    } else if (c == '#') {
      (separator ? after : before) += 1;
    } else if (separator == 0 && before > 0) {
      // One separator is accepted, and only after a digit position; a leading or second one ends
      // in the refusal below.
      separator = c;
    } else {
      return false;
    }
  }
  if (before == 0) return false;
  // The sign is written once and the magnitude is divided, so that -330 splits into 5 and 30 and
  // not into -5 and -30.
  int64_t offset = p.tz_offset < 0 ? -p.tz_offset : p.tz_offset;
  text_buffer_put_char(out, p.tz_offset < 0 ? '-' : '+');
  int64_t hours = offset / 60, minutes = offset % 60;
  if (separator != 0) {
    put_decimal(out, hours, before, zero);
    numbering_put_code_point(out, separator);
    put_decimal(out, minutes, after > 0 ? after : 2, zero);
  } else if (before <= 2) {
    // With one or two digits the minutes appear only when they are not zero: "[Z0]" writes "+5"
    // for 300 and "+5:30" for 330.
    put_decimal(out, hours, before, zero);
    if (minutes != 0) {
      text_buffer_put_char(out, ':');
      put_decimal(out, minutes, 2, zero);
    }
  } else {
    // Three or more digits run hours and minutes together: +330 with "0000" is 5 * 100 + 30 = 530,
    // written "+0530".
    put_decimal(out, hours * 100 + minutes, before, zero);
  }
  return true;
}

// Writes one marker; false with *error for a bad one.
bool put_marker(TextBuffer *out, const Value &v, const Marker &m, DtPictureError *error) {
  if (!available(m.component, v.kind)) {
    *error = {"FOFD1350", "the picture names a component the value does not have"};
    return false;
  }
  const XPathDateTimeParts &p = v.parts;
  bool named = is_name_token(m.presentation);
  bool ok = true;
  switch (m.component) {
    case 'Y': ok = put_number(out, p.year, m, "1"); break;
    case 'M':
      // h_dt_parse does not check ranges, so the month is tested before it indexes the names. A
      // month of 13 is written as a number.
      if (named && p.month >= 1 && p.month <= 12)
        put_name(out, kPictureMonthNames[p.month - 1], m, 3);
      else
        ok = put_number(out, p.month, m, "1");
      break;
    case 'D': ok = put_number(out, p.day, m, "1"); break;
    case 'd': ok = put_number(out, day_of_year(p), m, "1"); break;
    case 'F':
      // Unlike the other numeric components, the weekday defaults to its name.
      if (named || m.presentation.empty()) {
        int day = iso_weekday(day_number(p)) - 1;
        // The abbreviation is used when the full name does not fit and at least 4 letters are
        // allowed. Wednesday at 4 gives "Weds" and not "Wedn"; at 3 the full name is cut to "Wed".
        bool cut = m.max_width != kUnbounded && static_cast<size_t>(m.max_width) < kPictureDayNames[day].size();
        put_name(out, cut && m.max_width >= 4 ? kDayAbbreviations[day] : kPictureDayNames[day], m, 2);
      }
      else
        ok = put_number(out, iso_weekday(day_number(p)), m, "1");
      break;
    case 'W': ok = put_number(out, iso_week(p), m, "1"); break;
    case 'w': ok = put_number(out, month_week(p.year, p.month, p.day), m, "1"); break;
    case 'H': ok = put_number(out, p.hour, m, "1"); break;
    // Midnight and noon are both 12, and 13 becomes 1.
    case 'h': ok = put_number(out, p.hour % 12 == 0 ? 12 : p.hour % 12, m, "1"); break;
    case 'P': {
      // A copy, because any token that is not a name token is replaced by "n" to give lower case.
      Marker name = m;
      if (!named) name.presentation = "n";
      // The shortest length of 4 keeps the text whole whatever the maximum width.
      put_name(out, p.hour < 12 ? "a.m." : "p.m.", name, 4);
      if (name.presentation == "Nn" && out->length >= 2 && !out->failed) out->data[out->length - 2] = 'M';
      break;
    }
    // The default "01" gives two digits, so minute 5 is written "05"; seconds do the same.
    case 'm': ok = put_number(out, p.minute, m, "01"); break;
    // The cast drops the fraction, which 'f' writes separately.
    case 's': ok = put_number(out, static_cast<int64_t>(p.seconds), m, "01"); break;
    case 'f': ok = put_fraction(out, v.fraction, m); break;
    case 'Z':
    case 'z': ok = put_zone(out, v, m); break;
    case 'C': text_buffer_put(out, "Gregorian"); break;
    // Year 0 counts as BC here.
    case 'E': text_buffer_put(out, p.year > 0 ? "AD" : "BC"); break;
    default: ok = false;
  }
  if (!ok) *error = {"FOFD1340", "invalid presentation in a picture marker"};
  return ok;
}

// Finds the digits after the seconds' point without copying them. In a dateTime the search starts
// at the 'T', and a value without one has no fraction.
std::string_view fraction_of(const char *value, DateTimeKind kind) {
  const char *time = kind == DateTimeKind::Time ? value : std::strchr(value, 'T');
  if (time == nullptr) return {};
  const char *dot = std::strchr(time, '.');
  if (dot == nullptr) return {};
  // dot[n] is the n-th digit, as dot[0] is the point. ".250" counts 3 and drops to 2, giving "25";
  // ".000" drops to an empty view.
  size_t n = 0;
  while (dot[1 + n] >= '0' && dot[1 + n] <= '9') ++n;
  while (n > 0 && dot[n] == '0') --n;
  return std::string_view(dot + 1, n);
}

// Setting bit 0x20 folds ASCII case, so "EN-us" matches. The empty text, meaning no argument,
// counts as English, while "eng" does not since a separator must follow the two letters.
bool is_english(std::string_view language) {
  if (language.size() < 2) return language.empty();
  char a = static_cast<char>(language[0] | 0x20), b = static_cast<char>(language[1] | 0x20);
  return a == 'e' && b == 'n' && (language.size() == 2 || language[2] == '-' || language[2] == '_');
}

// Bytes from 0x80 up are let through, so names with UTF-8 letters are accepted without being
// decoded.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// 0: written as is, 1: an unsupported calendar (prefix), -1: not a
// calendar name at all.
int calendar_state(std::string_view calendar) {
  while (!calendar.empty() && is_space(calendar.front())) calendar.remove_prefix(1);
  while (!calendar.empty() && is_space(calendar.back())) calendar.remove_suffix(1);
  if (calendar.empty()) return 0;
  // The form Q{namespace}local needs a closing brace and a local name after it.
  if (calendar.substr(0, 2) == "Q{") {
    size_t close = calendar.find('}');
    if (close == std::string_view::npos || close + 1 == calendar.size()) return -1;
    std::string_view local = calendar.substr(close + 1);
    for (char c : local)
      if (!is_name_char(c)) return -1;
    // The brace at index 2 means an empty namespace, so the name is looked up as an unprefixed one
    // would be. A name in any other namespace is merely unsupported.
    if (close == 2) {
      for (std::string_view known : kCalendars)
        if (local == known) return local == "AD" || local == "ISO" ? 0 : 1;
      return -1;
    }
    return 1;
  }
  size_t colon = calendar.find(':');
  // Only the first colon is exempt, so a second one makes the name invalid. Without a colon no
  // index equals npos and every character is tested.
  for (size_t i = 0; i < calendar.size(); ++i)
    if (i != colon && !is_name_char(calendar[i])) return -1;
  if (colon != std::string_view::npos) return colon == 0 || colon + 1 == calendar.size() ? -1 : 1;
  if (calendar[0] >= '0' && calendar[0] <= '9') return -1;
  for (std::string_view known : kCalendars)
    if (calendar == known) return calendar == "AD" || calendar == "ISO" ? 0 : 1;
  return -1;
}

}  // namespace

// The length is tested first so that value[2] is not read beyond a shorter text.
DateTimeKind dt_kind_of(const char *value) {
  if (std::strlen(value) > 2 && value[2] == ':') return DateTimeKind::Time;
  return std::strchr(value, 'T') != nullptr ? DateTimeKind::DateTime : DateTimeKind::Date;
}

// The calendar is checked first, then the value is parsed, and only then is the picture read. A
// bad calendar is therefore reported even for a value that does not parse, while such a value
// gives "" even with a bad picture. Literal text is copied straight to the output; a marker goes
// through read_marker and then put_marker, and the first error ends the loop.
char *dt_picture_format(const char *value, DateTimeKind kind, std::string_view picture, std::string_view language,
                        std::string_view calendar, DtPictureError *error) {
  *error = {nullptr, nullptr};
  Value v{};
  v.kind = kind;
  TextBuffer out{};
  int calendar_kind = calendar_state(calendar);
  if (calendar_kind < 0) {
    *error = {"FOFD1340", "the calendar is not a calendar name"};
    return nullptr;
  }
  if (!h_dt_parse_parts(value, &v.parts)) {
    text_buffer_put(&out, "");
    return text_buffer_take(&out);
  }
  v.fraction = fraction_of(value, kind);
  if (calendar_kind > 0) text_buffer_put(&out, "[Calendar: AD]");
  if (!is_english(language)) text_buffer_put(&out, "[Language: en]");
  text_buffer_put(&out, "");
  TextBuffer marker{};
  for (size_t i = 0; i < picture.size();) {
    char c = picture[i];
    // Doubled brackets are tested before anything else, or "[[" would be taken for the start of a
    // marker.
    if ((c == '[' || c == ']') && i + 1 < picture.size() && picture[i + 1] == c) {
      text_buffer_put_char(&out, c);
      i += 2;
      continue;
    }
    if (c == ']') {
      *error = {"FOFD1340", "']' outside a picture marker"};
      break;
    }
    if (c != '[') {
      text_buffer_put_char(&out, c);
      ++i;
      continue;
    }
    // The first ']' ends the marker, so a token cannot contain one.
    size_t close = picture.find(']', i + 1);
    if (close == std::string_view::npos) {
      *error = {"FOFD1340", "a picture marker has no closing ']'"};
      break;
    }
    // The marker without its white space.
    marker.length = 0;
    // "[Y 0001]" and "[Y0001]" are thus the same marker.
    for (size_t k = i + 1; k < close; ++k)
      if (!is_space(picture[k])) text_buffer_put_char(&marker, picture[k]);
    // Leaves error->code NULL, which is how the caller tells a lack of memory from a bad picture.
    if (marker.failed) break;
    Marker m{};
    // The data may still be NULL when nothing was put in the buffer, as for "[]"; read_marker then
    // refuses the empty text.
    if (!read_marker(std::string_view(marker.data != nullptr ? marker.data : "", marker.length), &m)) {
      *error = {"FOFD1340", "invalid picture marker"};
      break;
    }
    if (!put_marker(&out, v, m, error)) break;
    i = close + 1;
  }
  // Noted before the buffer is freed, since the test below still needs it.
  bool out_of_memory = marker.failed != 0;
  text_buffer_free(&marker);
  // Output already written is dropped, so a failed call never returns part of a text.
  if (error->code != nullptr || out_of_memory) {
    text_buffer_free(&out);
    return nullptr;
  }
  return text_buffer_take(&out);
}
