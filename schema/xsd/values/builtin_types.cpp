// Lexical rules of the built-in datatypes, byte by byte.
#include <cstring>

#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/values/value_order.h"

namespace {

bool letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool name_byte(unsigned char c) { return letter(c) || digit(c) || c == '_' || c == '-' || c == '.' || c >= 0x80; }
const unsigned char *bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

struct IntegerRow {
  const char *name;
  __int128 min;
  __int128 max;
};

// Bounds past every value of at most kMaxDigits digits stand for "no bound".
constexpr int kMaxDigits = 36;
constexpr __int128 kNone = static_cast<__int128>(1) << 125;
constexpr __int128 kMin64 = INT64_MIN;
constexpr __int128 kMax64 = INT64_MAX;

constexpr IntegerRow k_numerics[] = {
    {"xs:integer", -kNone, kNone},
    {"xs:nonNegativeInteger", 0, kNone},
    {"xs:positiveInteger", 1, kNone},
    {"xs:nonPositiveInteger", -kNone, 0},
    {"xs:negativeInteger", -kNone, -1},
    {"xs:long", kMin64, kMax64},
    {"xs:int", -2147483648LL, 2147483647LL},
    {"xs:short", -32768, 32767},
    {"xs:byte", -128, 127},
    {"xs:unsignedLong", 0, static_cast<__int128>(UINT64_MAX)},
    {"xs:unsignedInt", 0, 4294967295LL},
    {"xs:unsignedShort", 0, 65535},
    {"xs:unsignedByte", 0, 255},
};

// Integers of any length: a value longer than the exact range is within a
// bound only when that side has none.
bool value_in_range(const char *value, __int128 min, __int128 max) {
  const unsigned char *p = bytes(value);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!digit(*p)) return false;
  while (*p == '0' && digit(p[1])) ++p;
  const unsigned char *start = p;
  while (digit(*p)) ++p;
  if (*p) return false;
  size_t significant = static_cast<size_t>(p - start);
  if (significant > kMaxDigits) return negative ? min == -kNone : max == kNone;
  __int128 magnitude = 0;
  for (const unsigned char *d = start; d < p; ++d) magnitude = magnitude * 10 + (*d - '0');
  __int128 v = negative ? -magnitude : magnitude;
  return v >= min && v <= max;
}

bool valid_token(const unsigned char *p) {
  if (!*p) return true;
  size_t n = std::strlen(reinterpret_cast<const char *>(p));
  if (xsd_space(p[0]) || xsd_space(p[n - 1])) return false;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\t' || p[i] == '\n' || p[i] == '\r') return false;
    if (i > 0 && xsd_space(p[i]) && xsd_space(p[i - 1])) return false;
  }
  return true;
}

bool valid_ncname_n(const unsigned char *p, size_t n) {
  if (!n || !(letter(p[0]) || p[0] == '_' || p[0] >= 0x80)) return false;
  for (size_t i = 1; i < n; ++i)
    if (!name_byte(p[i])) return false;
  return true;
}

bool valid_ncname(const unsigned char *p) { return valid_ncname_n(p, std::strlen(reinterpret_cast<const char *>(p))); }

bool valid_name(const unsigned char *p) {
  if (!*p || !(letter(*p) || *p == '_' || *p == ':' || *p >= 0x80)) return false;
  for (++p; *p; ++p)
    if (!name_byte(*p) && *p != ':') return false;
  return true;
}

bool valid_nmtoken(const unsigned char *p) {
  if (!*p) return false;
  for (; *p; ++p)
    if (!name_byte(*p) && *p != ':') return false;
  return true;
}

bool nmtoken_n(const unsigned char *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!name_byte(p[i]) && p[i] != ':') return false;
  return n > 0;
}

// A white-space separated list of at least one item, each valid by `item`.
template <bool (*item)(const unsigned char *, size_t)>
bool valid_list(const unsigned char *p) {
  size_t items = 0;
  while (*p) {
    while (xsd_space(*p)) ++p;
    if (!*p) break;
    const unsigned char *start = p;
    while (*p && !xsd_space(*p)) ++p;
    if (!item(start, static_cast<size_t>(p - start))) return false;
    ++items;
  }
  return items > 0;
}

bool valid_language(const unsigned char *p) {
  size_t n = 0;
  while (letter(p[n])) ++n;
  if (n < 1 || n > 8) return false;
  p += n;
  while (*p == '-') {
    ++p;
    n = 0;
    while (letter(p[n]) || digit(p[n])) ++n;
    if (n < 1 || n > 8) return false;
    p += n;
  }
  return !*p;
}

bool hex_digit(unsigned char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// XML Schema 1.0: a URI reference of RFC 2396 (as amended by RFC 2732)
// once the characters XLink escapes (non-ASCII, space, controls, and
// <>"{}|\^`) are escaped. '%' and '#' are left as they stand, so each '%'
// must begin an escape of two hexadecimal digits and one '#' at most
// parts off the fragment.
bool valid_any_uri(const unsigned char *p) {
  if (!*p) return true;
  size_t n = std::strlen(reinterpret_cast<const char *>(p));
  if (p[0] >= 0x01 && p[0] <= 0x20) return false;
  if (p[n - 1] <= 0x20) return false;
  bool fragment = false;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < 0x20) return false;
    if (p[i] == '%' && !(hex_digit(p[i + 1]) && hex_digit(p[i + 2]))) return false;
    if (p[i] == '#') {
      if (fragment) return false;
      fragment = true;
    }
  }
  return true;
}

bool valid_qname(const unsigned char *p) {
  const char *colon = std::strchr(reinterpret_cast<const char *>(p), ':');
  if (!colon) return valid_ncname(p);
  size_t prefix = static_cast<size_t>(reinterpret_cast<const unsigned char *>(colon) - p);
  return prefix <= 255 && valid_ncname_n(p, prefix) && valid_ncname(bytes(colon + 1));
}

bool valid_decimal(const unsigned char *p) {
  if (*p == '+' || *p == '-') ++p;
  size_t before = 0, after = 0;
  while (digit(*p)) ++p, ++before;
  if (*p == '.') {
    ++p;
    while (digit(*p)) ++p, ++after;
  }
  return !*p && (before || after);
}

bool valid_float(const unsigned char *p) {
  const char *s = reinterpret_cast<const char *>(p);
  if (!std::strcmp(s, "INF") || !std::strcmp(s, "-INF") || !std::strcmp(s, "NaN")) return true;
  if (*p == '+' || *p == '-') ++p;
  size_t mantissa = 0;
  while (digit(*p)) ++p, ++mantissa;
  if (*p == '.') {
    ++p;
    while (digit(*p)) ++p, ++mantissa;
  }
  if (!mantissa) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!digit(*p)) return false;
    while (digit(*p)) ++p;
  }
  return !*p;
}

template <XsdOrder kind>
bool moment(const unsigned char *p) {
  XsdMoment m;
  return xsd_read_moment(kind, reinterpret_cast<const char *>(p), &m);
}

bool date_time_stamp(const unsigned char *p) {
  XsdMoment m;
  return xsd_read_moment(XsdOrder::kDateTime, reinterpret_cast<const char *>(p), &m) && m.zoned;
}

template <bool months_only, bool seconds_only>
bool duration(const unsigned char *p) {
  return xsd_duration_valid(reinterpret_cast<const char *>(p), months_only, seconds_only);
}

bool base64_byte(unsigned char c) { return letter(c) || digit(c) || c == '+' || c == '/'; }

// Characters that close a padded group: the last one before "=" encodes 2
// bits ("==") or 4 bits ("="), so its unused low bits must be zero.
bool base64_b04(unsigned char c) { return c == 'A' || c == 'Q' || c == 'g' || c == 'w'; }
bool base64_b16(unsigned char c) { return std::strchr("AEIMQUYcgkosw048", c) != nullptr; }

// The lexical space of XML Schema's base64Binary after the whiteSpace facet
// (collapse): groups of four characters, a single space allowed after any
// character but the last; padding only in the final group. White space runs
// are read as the single space they collapse to.
bool valid_base64(const unsigned char *p) {
  unsigned char last[3] = {0, 0, 0};  // the three significant characters before the current one
  size_t count = 0, padding = 0;
  for (; *p; ++p) {
    unsigned char c = *p;
    if (xsd_space(c)) continue;
    if (c == '=') {
      // "=" ends the value: x x B16 "=" or x B04 "=" "="
      if (padding == 0 && count % 4 < 2) return false;
      if (padding == 1 && count % 4 != 3) return false;
      if (padding >= 2) return false;
      ++padding;
    } else {
      if (padding || !base64_byte(c)) return false;
      last[0] = last[1];
      last[1] = last[2];
      last[2] = c;
    }
    ++count;
  }
  if (count % 4) return false;
  if (padding == 1) return base64_b16(last[2]);
  if (padding == 2) return base64_b04(last[2]);
  return true;
}

// hexBinary collapses white space: it may surround the digits, never split them.
bool valid_hex(const unsigned char *p) {
  while (xsd_space(*p)) ++p;
  size_t n = std::strlen(reinterpret_cast<const char *>(p));
  while (n && xsd_space(p[n - 1])) --n;
  if (n % 2) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (!digit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

using Rule = bool (*)(const unsigned char *);

struct NamedRule {
  const char *name;
  Rule rule;
};

constexpr NamedRule kRules[] = {
    {"xs:string", [](const unsigned char *) { return true; }},
    {"xs:normalizedString", [](const unsigned char *) { return true; }},
    {"xs:token", valid_token},
    {"xs:Name", valid_name},
    {"xs:NMTOKEN", valid_nmtoken},
    {"xs:NCName", valid_ncname},
    {"xs:ID", valid_ncname},
    {"xs:IDREF", valid_ncname},
    {"xs:ENTITY", valid_ncname},
    {"xs:language", valid_language},
    {"xs:anyURI", valid_any_uri},
    {"xs:QName", valid_qname},
    {"xs:NMTOKENS", valid_list<nmtoken_n>},
    {"xs:IDREFS", valid_list<valid_ncname_n>},
    {"xs:ENTITIES", valid_list<valid_ncname_n>},
    {"xs:NOTATION", valid_qname},
    {"xs:boolean",
     [](const unsigned char *p) {
       const char *s = reinterpret_cast<const char *>(p);
       return !std::strcmp(s, "true") || !std::strcmp(s, "false") || !std::strcmp(s, "1") || !std::strcmp(s, "0");
     }},
    {"xs:decimal", valid_decimal},
    {"xs:float", valid_float},
    {"xs:double", valid_float},
    {"xs:date", moment<XsdOrder::kDate>},
    {"xs:gYearMonth", moment<XsdOrder::kGYearMonth>},
    {"xs:gYear", moment<XsdOrder::kGYear>},
    {"xs:gMonthDay", moment<XsdOrder::kGMonthDay>},
    {"xs:gMonth", moment<XsdOrder::kGMonth>},
    {"xs:gDay", moment<XsdOrder::kGDay>},
    {"xs:dateTime", moment<XsdOrder::kDateTime>},
    {"xs:dateTimeStamp", date_time_stamp},
    {"xs:time", moment<XsdOrder::kTime>},
    {"xs:duration", duration<false, false>},
    {"xs:dayTimeDuration", duration<false, true>},
    {"xs:yearMonthDuration", duration<true, false>},
    {"xs:hexBinary", valid_hex},
    {"xs:base64Binary", valid_base64},
};

// Names are found through a hash table built at compile time: one hash and
// one comparison per check instead of a walk over every name.
constexpr size_t kIntegerRows = sizeof k_numerics / sizeof k_numerics[0];
constexpr size_t kRuleRows = sizeof kRules / sizeof kRules[0];
constexpr size_t kSlots = 128;
static_assert(kIntegerRows + kRuleRows < kSlots / 2, "the table keeps half of its slots free");

constexpr uint32_t name_hash(const char *name) {
  uint32_t h = 2166136261u;
  for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
  return h;
}

constexpr const char *row_name(size_t row) {
  return row < kIntegerRows ? k_numerics[row].name : kRules[row - kIntegerRows].name;
}

struct SlotTable {
  int8_t slot[kSlots];
};

constexpr SlotTable make_slots() {
  SlotTable table{};
  for (size_t i = 0; i < kSlots; ++i) table.slot[i] = -1;
  for (size_t row = 0; row < kIntegerRows + kRuleRows; ++row) {
    size_t at = name_hash(row_name(row)) & (kSlots - 1);
    while (table.slot[at] != -1) at = (at + 1) & (kSlots - 1);
    table.slot[at] = static_cast<int8_t>(row);
  }
  return table;
}

constexpr SlotTable kSlotTable = make_slots();

// The row of a built-in name, or -1.
int find_row(const char *name) {
  for (size_t at = name_hash(name) & (kSlots - 1); kSlotTable.slot[at] != -1; at = (at + 1) & (kSlots - 1)) {
    int row = kSlotTable.slot[at];
    if (std::strcmp(row_name(static_cast<size_t>(row)), name) == 0) return row;
  }
  return -1;
}

}  // namespace

int xsd_builtin_row(const char *name) { return name ? find_row(name) : -1; }

int xsd_builtin_valid_row(int row, const char *value) {
  if (static_cast<size_t>(row) < kIntegerRows) {
    const IntegerRow &r = k_numerics[row];
    return value_in_range(value, r.min, r.max) ? 1 : 0;
  }
  return kRules[static_cast<size_t>(row) - kIntegerRows].rule(bytes(value)) ? 1 : 0;
}

int xsd_builtin_valid(const char *name, const char *value) {
  if (!name || !value) return 0;
  int row = find_row(name);
  return row < 0 ? -1 : xsd_builtin_valid_row(row, value);
}

int xsd_builtin_valid_row_for(const QuorvelXsd *xsd, int row, const char *value) {
  int verdict = xsd_builtin_valid_row(row, value);
  // XML Schema 1.1 takes every string as an xs:anyURI.
  if (verdict == 0 && xsd && xsd->version_11 && std::strcmp(row_name(static_cast<size_t>(row)), "xs:anyURI") == 0)
    return 1;
  return verdict;
}

int xsd_builtin_valid_for(const QuorvelXsd *xsd, const char *name, const char *value) {
  if (!name || !value) return 0;
  int row = find_row(name);
  return row < 0 ? -1 : xsd_builtin_valid_row_for(xsd, row, value);
}

extern "C" QUORVEL_API int quorvel_xsd_builtin_valid(const char *name, const char *value) {
  return xsd_builtin_valid(name, value);
}
