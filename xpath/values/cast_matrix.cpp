// The casting table between atomic types, and the conversions a typed
// source needs before the target type reads its text.
#include "xpath/values/cast_matrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"

namespace {

using std::string_view;

// Decides which atomic types cast to which and rewrites a typed source's text into the form its
// target reads. Type names are first mapped to families, each a single bit, so the permitted
// targets of a source form a mask that xpath_cast_allowed tests with one AND. xpath_cast_convert
// uses the same families to choose between trimming white space and converting dates, durations,
// truth values or binary encodings. Converted text goes NUL-terminated into the caller's buffer,
// and no state is kept between calls.
enum Family : unsigned {
  kString = 1u << 0,  // xs:string and its derived types, xs:untypedAtomic
  kNumeric = 1u << 1,
  kBoolean = 1u << 2,
  kDuration = 1u << 3,  // xs:duration, xs:yearMonthDuration, xs:dayTimeDuration
  kDateTime = 1u << 4,
  kDate = 1u << 5,
  kTime = 1u << 6,
  kGYearMonth = 1u << 7,
  kGYear = 1u << 8,
  kGMonthDay = 1u << 9,
  kGDay = 1u << 10,
  kGMonth = 1u << 11,
  kBinary = 1u << 12,  // xs:hexBinary, xs:base64Binary
  kAnyUri = 1u << 13,
  kQName = 1u << 14,
  kOther = 1u << 15,
};

struct TypeFamily {
  string_view name;
  Family family;
};

// Names are matched exactly. String types need no row, because family() falls back to kString for
// an unlisted xs: name; a new xs: type of another kind must be added here or it is treated as a
// string.
constexpr TypeFamily kFamilies[] = {
    {"xs:float", kNumeric},          {"xs:double", kNumeric},
    {"xs:decimal", kNumeric},        {"xs:integer", kNumeric},
    {"xs:int", kNumeric},            {"xs:long", kNumeric},
    {"xs:short", kNumeric},          {"xs:byte", kNumeric},
    {"xs:nonNegativeInteger", kNumeric}, {"xs:nonPositiveInteger", kNumeric},
    {"xs:positiveInteger", kNumeric},    {"xs:negativeInteger", kNumeric},
    {"xs:unsignedLong", kNumeric},   {"xs:unsignedInt", kNumeric},
    {"xs:unsignedShort", kNumeric},  {"xs:unsignedByte", kNumeric},
    {"xs:boolean", kBoolean},        {"xs:duration", kDuration},
    {"xs:yearMonthDuration", kDuration}, {"xs:dayTimeDuration", kDuration},
    {"xs:dateTime", kDateTime},      {"xs:dateTimeStamp", kDateTime},
    {"xs:date", kDate},              {"xs:time", kTime},
    {"xs:gYearMonth", kGYearMonth},  {"xs:gYear", kGYear},
    {"xs:gMonthDay", kGMonthDay},    {"xs:gDay", kGDay},
    {"xs:gMonth", kGMonth},          {"xs:hexBinary", kBinary},
    {"xs:base64Binary", kBinary},    {"xs:anyURI", kAnyUri},
    {"xs:QName", kQName},            {"xs:NOTATION", kQName},
};

Family family(string_view type) {
  for (const TypeFamily &row : kFamilies)
    if (row.name == type) return row.family;
  return type.substr(0, 3) == "xs:" ? kString : kOther;
}

// What each source family may be cast to, besides the string types.
unsigned targets_of(Family source) {
  switch (source) {
    case kNumeric:
    case kBoolean: return kNumeric | kBoolean;
    case kDuration: return kDuration;
    case kDateTime: return kDateTime | kDate | kTime | kGYearMonth | kGYear | kGMonthDay | kGDay | kGMonth;
    // A date has no time of day, so kTime is missing here; a dateTime target is allowed and gets
    // midnight from convert_date.
    case kDate: return kDateTime | kDate | kGYearMonth | kGYear | kGMonthDay | kGDay | kGMonth;
    // The remaining families cast only within themselves, each being its own bit. String and
    // unlisted types do not reach this, as xpath_cast_allowed accepts them first.
    default: return source;
  }
}

// The timezone at the end of a date or time text ("Z" or "+hh:mm"), empty
// when there is none.
string_view zone_of(string_view text) {
  size_t n = text.size();
  if (n > 0 && text[n - 1] == 'Z') return text.substr(n - 1);
  // The colon test tells a zone from a date's own dashes: in "2024-01-05" the sixth character from
  // the end is '-', but the third from the end is '-' and not ':', so no zone is found.
  if (n >= 6 && (text[n - 6] == '+' || text[n - 6] == '-') && text[n - 3] == ':') return text.substr(n - 6);
  return {};
}

// Year, month and day of a date or dateTime text: "-0012-12-03..." gives
// "-0012", "12", "03".
bool date_fields(string_view text, string_view *year, string_view *month, string_view *day) {
  size_t dash = text.find('-', text.size() > 0 && text[0] == '-' ? 1 : 0);
  // From the dash on there must be six characters, "-MM-DD", which keeps the fixed offsets below
  // within the text. The digits are not checked.
  if (dash == string_view::npos || text.size() < dash + 6) return false;
  *year = text.substr(0, dash);
  *month = text.substr(dash + 1, 2);
  *day = text.substr(dash + 4, 2);
  return true;
}

// Whether snprintf's `written` fitted a buffer of `size`.
bool fitted(size_t size, int written) { return written >= 0 && static_cast<size_t>(written) < size; }

// Builds the target's text from pieces of the source text, so the timezone is carried over
// unchanged. "2024-02-29T10:20:30Z" gives "2024-02-29Z" for kDate, "10:20:30Z" for kTime and
// "--02-29Z" for kGMonthDay. The result is false when the fields cannot be found or the buffer is
// too small.
bool convert_date(string_view source, string_view text, Family target, char *out, size_t size) {
  string_view zone = zone_of(text);
  string_view year, month, day;
  if (!date_fields(text, &year, &month, &day)) return false;
  auto piece = [](string_view s) { return static_cast<int>(s.size()); };
  size_t t = text.find('T');
  // A date has no 'T' to cut at, so its zone is taken off by length; a dateTime is cut at the 'T',
  // dropping time and zone together. Otherwise the formats below would write the zone twice.
  string_view date = text.substr(0, source == "xs:date" ? text.size() - zone.size() : t);
  switch (target) {
    case kDateTime:
      return fitted(size, std::snprintf(out, size, "%.*sT00:00:00%.*s", piece(date), date.data(), piece(zone), zone.data()));
    case kDate:
      return fitted(size, std::snprintf(out, size, "%.*s%.*s", piece(date), date.data(), piece(zone), zone.data()));
    case kTime:
      if (t == string_view::npos) return false;
      return fitted(size, std::snprintf(out, size, "%.*s", piece(text.substr(t + 1)), text.data() + t + 1));
    case kGYearMonth:
      return fitted(size, std::snprintf(out, size, "%.*s-%.*s%.*s", piece(year), year.data(), 2, month.data(),
                                            piece(zone), zone.data()));
    case kGYear:
      return fitted(size, std::snprintf(out, size, "%.*s%.*s", piece(year), year.data(), piece(zone), zone.data()));
    case kGMonthDay:
      return fitted(size, std::snprintf(out, size, "--%.*s-%.*s%.*s", 2, month.data(), 2, day.data(), piece(zone),
                                            zone.data()));
    case kGDay:
      return fitted(size, std::snprintf(out, size, "---%.*s%.*s", 2, day.data(), piece(zone), zone.data()));
    case kGMonth:
      return fitted(size, std::snprintf(out, size, "--%.*s%.*s", 2, month.data(), piece(zone), zone.data()));
    default: return false;
  }
}

// A duration's months and seconds; false when the text is no duration.
bool duration_amounts(string_view text, bool *negative, double *months, double *seconds) {
  size_t i = 0;
  *negative = i < text.size() && text[i] == '-';
  if (*negative) ++i;
  if (i >= text.size() || text[i] != 'P') return false;
  ++i;
  *months = *seconds = 0;
  bool in_time = false;
  // Parts are added up as months or as seconds, kept apart because a month has no fixed number of
  // seconds. "P1Y2M3DT4H" gives 14 months and 3 * 86400 + 4 * 3600 = 273600 seconds.
  while (i < text.size()) {
    if (text[i] == 'T') {
      in_time = true;
      ++i;
      continue;
    }
    size_t used = 0;
    double v = xpath_read_double(text.substr(i), &used);
    // A designator must follow the number; this also keeps the read of text[i++] within the text.
    if (used == 0 || i + used >= text.size()) return false;
    i += used;
    char designator = text[i++];
    // in_time separates the two meanings of 'M': "P1M" adds one month, "PT1M" adds 60 seconds.
    if (!in_time && designator == 'Y') *months += 12 * v;
    else if (!in_time && designator == 'M') *months += v;
    else if (!in_time && designator == 'D') *seconds += 86400 * v;
    else if (in_time && designator == 'H') *seconds += 3600 * v;
    else if (in_time && designator == 'M') *seconds += 60 * v;
    else if (in_time && designator == 'S') *seconds += v;
    else return false;
  }
  return true;
}

// Keeps the half of the duration the target can hold and drops the other: "P1Y2M3DT4H" becomes
// "P1Y2M" or "P3DT4H". Other targets, xs:duration among them, return false and the text is read as
// it stands.
bool convert_duration(string_view text, string_view target, char *out, size_t size) {
  bool negative = false;
  double months = 0, seconds = 0;
  if (!duration_amounts(text, &negative, &months, &seconds)) return false;
  const char *sign = negative ? "-" : "";
  if (target == "xs:yearMonthDuration") {
    // Excess months carry into years: "P1Y14M" is 26 months, 26 / 12 = 2 and 26 % 12 = 2, giving
    // "P2Y2M".
    long long y = static_cast<long long>(months) / 12, m = static_cast<long long>(months) % 12;
    // A duration needs at least one part, so zero is written out, and without the sign so that it
    // has one form.
    if (y == 0 && m == 0) return fitted(size, std::snprintf(out, size, "P0M"));
    char years[32] = "", rest[32] = "";
    if (y) std::snprintf(years, sizeof years, "%lldY", y);
    if (m) std::snprintf(rest, sizeof rest, "%lldM", m);
    return fitted(size, std::snprintf(out, size, "%sP%s%s", sign, years, rest));
  }
  if (target == "xs:dayTimeDuration") {
    if (seconds == 0) return fitted(size, std::snprintf(out, size, "PT0S"));
    double whole = std::floor(seconds);
    long long total = static_cast<long long>(whole);
    // Splits the whole seconds from the largest unit down: "PT90M30.5S" is 5430.5 seconds, so h =
    // 1, mi = 1830 / 60 = 30 and s = 30 + 0.5, written "PT1H30M30.5S".
    long long d = total / 86400, h = total % 86400 / 3600, mi = total % 3600 / 60;
    double s = static_cast<double>(total % 60) + (seconds - whole);
    char days[32] = "", hours[32] = "", minutes[32] = "", secs[72] = "";
    if (d) std::snprintf(days, sizeof days, "%lldD", d);
    if (h) std::snprintf(hours, sizeof hours, "%lldH", h);
    if (mi) std::snprintf(minutes, sizeof minutes, "%lldM", mi);
    if (s != 0) {
      char number[64];
      // Taking off the whole part leaves binary noise, as 1.1 - 1 gives 0.10000000000000009;
      // rounding to nine decimals removes it.
      xpath_number_format(std::round(s * 1e9) / 1e9, number);
      std::snprintf(secs, sizeof secs, "%sS", number);
    }
    bool time = h || mi || s != 0;
    return fitted(size, std::snprintf(out, size, "%sP%s%s%s%s%s", sign, days, time ? "T" : "", hours, minutes, secs));
  }
  return false;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64_digit(char c) {
  // strchr also finds the terminating NUL, which would count as digit 64, so '\0' is ruled out
  // first.
  const char *at = c != '\0' ? std::strchr(kBase64, c) : nullptr;
  return at != nullptr ? static_cast<int>(at - kBase64) : -1;
}

bool hex_to_base64(string_view text, char *out, size_t size) {
  // Each group of up to three bytes becomes four characters. Four hex digits are 2 bytes, so (2 +
  // 2) / 3 * 4 = 4 characters, and >= leaves room for the NUL. The loop below relies on this check
  // and does not test the size again.
  if (text.size() % 2 != 0 || (text.size() / 2 + 2) / 3 * 4 >= size) return false;
  size_t o = 0;
  unsigned bits = 0;
  int count = 0;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bits = (bits << 8) | static_cast<unsigned>(high * 16 + low);
    count += 8;
    while (count >= 6) {
      count -= 6;
      out[o++] = kBase64[(bits >> count) & 63];
    }
  }
  // One or two bytes left over leave 2 or 4 bits, filled up with zeros to a whole digit before '='
  // pads to four characters: "FF" gives the digits 63 and 48, hence "/w==".
  if (count > 0) out[o++] = kBase64[(bits << (6 - count)) & 63];
  while (o % 4 != 0) out[o++] = '=';
  out[o] = '\0';
  return true;
}

bool base64_to_hex(string_view text, char *out, size_t size) {
  size_t o = 0;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == ' ' || c == '=' || c == '\n' || c == '\t' || c == '\r') continue;
    int digit = base64_digit(c);
    if (digit < 0) return false;
    bits = (bits << 6) | static_cast<unsigned>(digit);
    count += 6;
    // Bits short of a byte at the end are dropped: "/w==" brings 12 bits, and the first 8 become
    // "FF".
    if (count >= 8) {
      count -= 8;
      if (o + 3 >= size) return false;
      std::snprintf(out + o, 3, "%02X", (bits >> count) & 255);
      o += 2;
    }
  }
  out[o] = '\0';
  return true;
}

}  // namespace

bool xpath_duration_text_valid(string_view text) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (i >= text.size() || text[i] != 'P') return false;
  ++i;
  // The places are Y 0, M 1, D 2, T 3, H 4, M 5, S 6. `next` only moves forward, which forbids
  // repeated and misplaced parts: after the D of "P1D1Y" it is 3, so the Y at place 0 fails.
  constexpr string_view kOrder = "YMDTHMS";
  size_t next = 0;  // the first designator still allowed, as a place in kOrder
  bool any = false, time_part = false;
  while (i < text.size()) {
    if (text[i] == 'T') {
      // After a 'T' `next` is at least 4, so a second one fails; so does a 'T' with nothing behind
      // it, as in "P1YT".
      if (next > 3 || i + 1 >= text.size()) return false;
      next = 4;
      time_part = true;
      ++i;
      continue;
    }
    size_t digits = i, dot = string_view::npos;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
      if (text[i] == '.') {
        if (dot != string_view::npos) return false;
        dot = i;
      }
      ++i;
    }
    // A designator needs digits before it and a point needs a digit on each side: "PY", "P1",
    // "PT.5S" and "PT1.S" are refused.
    if (i == digits || i >= text.size() || (dot != string_view::npos && (dot + 1 == i || dot == digits))) return false;
    // Searching from 4 after the 'T' finds the M of minutes rather than that of months.
    size_t place = kOrder.find(text[i], time_part ? 4 : 0);
    if (place == string_view::npos || place < next || (!time_part && place > 2) || place == 3) return false;
    if (dot != string_view::npos && text[i] != 'S') return false;
    next = place + 1;
    any = true;
    ++i;
  }
  return any;
}

string_view xpath_cast_source_type(const QuorvelXPathResult *value) {
  switch (value->kind) {
    case QUORVEL_XPATH_BOOLEAN: return "xs:boolean";
    case QUORVEL_XPATH_NUMBER:
      if (value->type_name != nullptr) return value->type_name;
      return value->integer_flag ? "xs:integer" : "xs:double";
    case QUORVEL_XPATH_STRING: return value->type_name != nullptr ? value->type_name : "xs:string";
    case QUORVEL_XPATH_NODESET: {
      // One typed item (a variable holding an atomic value) keeps its type.
      const XPathNodeArray *nodes = value->value.nodes;
      const QuorvelNode *item = nodes != nullptr && nodes->count == 1 ? nodes->items[0] : nullptr;
      if (item != nullptr && !xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ITEM)
        if (const char *type = xq_item_type_name(item)) return type;
      return "xs:untypedAtomic";
    }
    default: return {};
  }
}

// The table rules only between two known non-string families: xs:dateTime to xs:time passes,
// xs:date to xs:time does not. Whether the text fits the target is not judged here.
bool xpath_cast_allowed(string_view source, string_view target) {
  Family from = family(source), to = family(target);
  if (from == kString || to == kString || from == kOther || to == kOther) return true;
  return (targets_of(from) & to) != 0;
}

bool xpath_cast_convert(string_view source, string_view text, string_view target, char *out, size_t size) {
  Family from = family(source), to = family(target);
  if (from == kString && to != kString && to != kOther) {
    // Every non-string type collapses white space: only the ends matter.
    size_t start = text.find_first_not_of(" \t\n\r"), end = text.find_last_not_of(" \t\n\r");
    if (start == string_view::npos || (start == 0 && end + 1 == text.size())) return false;
    string_view inner = text.substr(start, end + 1 - start);
    return fitted(size, std::snprintf(out, size, "%.*s", static_cast<int>(inner.size()), inner.data()));
  }
  if (from == kString || from == kOther || to == kString || to == kOther) return false;
  if (from == kNumeric && to == kBoolean) {
    size_t used = 0;
    double v = xpath_read_double(text, &used);
    // Zero and NaN are false: "0.0" gives "false", "-3" gives "true". Comparing the text settles
    // "NaN" whatever xpath_read_double made of it.
    bool truth = !(v == 0 || std::isnan(v)) && text != "NaN";
    return fitted(size, std::snprintf(out, size, "%s", truth ? "true" : "false"));
  }
  if (from == kBoolean && to == kNumeric)
    return fitted(size, std::snprintf(out, size, "%s", text == "true" || text == "1" ? "1" : "0"));
  if (from == kDuration && to == kDuration && source != target) return convert_duration(text, target, out, size);
  // Within one family, as from xs:dateTime to xs:dateTimeStamp, no field is dropped or added, so
  // the text stays as it is.
  if ((from == kDateTime || from == kDate) && from != to) return convert_date(source, text, to, out, size);
  if (source == "xs:hexBinary" && target == "xs:base64Binary") return hex_to_base64(text, out, size);
  if (source == "xs:base64Binary" && target == "xs:hexBinary") return base64_to_hex(text, out, size);
  return false;
}
