// Lexical rules of the built-in datatypes, byte by byte.
#include <cstring>

#include "schema/xsd/simple_types.h"
#include "schema/xsd/support.h"

namespace {

// Both tests compare fixed ASCII ranges, so the result does not depend on the process locale as
// isalpha's would.
bool letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 on pass undecoded, which admits multi-byte UTF-8 characters. The colon is left
// out: valid_name and valid_nmtoken add it themselves, while the NCName rules must refuse it.
bool name_byte(unsigned char c) { return letter(c) || digit(c) || c == '_' || c == '-' || c == '.' || c >= 0x80; }
// Plain char may be signed, and then a comparison such as c >= 0x80 would never hold; the rules
// therefore work on this unsigned view.
const unsigned char *bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

// Both bounds are inclusive.
struct IntegerRow {
  const char *name;
  int64_t min;
  int64_t max;
};

constexpr int64_t kMin64 = INT64_MIN;
constexpr int64_t kMax64 = INT64_MAX;

// Every integer value is held in a signed 64-bit integer, so the unbounded
// integer types stop at that range and xs:unsignedLong at 2^63 - 1.
constexpr IntegerRow k_numerics[] = {
    {"xs:integer", kMin64, kMax64},
    {"xs:nonNegativeInteger", 0, kMax64},
    {"xs:positiveInteger", 1, kMax64},
    {"xs:nonPositiveInteger", kMin64, 0},
    {"xs:negativeInteger", kMin64, -1},
    {"xs:long", kMin64, kMax64},
    {"xs:int", -2147483648LL, 2147483647LL},
    {"xs:short", -32768, 32767},
    {"xs:byte", -128, 127},
    {"xs:unsignedLong", 0, kMax64},
    {"xs:unsignedInt", 0, 4294967295LL},
    {"xs:unsignedShort", 0, 65535},
    {"xs:unsignedByte", 0, 255},
};

// Parses the whole value by hand and compares it with the bounds. For xs:byte, "-0128" loses its
// sign and leading zero, gives magnitude 128 and then -128, which is in range; "128" is not.
bool value_in_range(const char *value, int64_t min, int64_t max) {
  const unsigned char *p = bytes(value);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Requires a digit after the optional sign, so an empty value or a lone "+" fails.
  if (!digit(*p)) return false;
  while (*p == '0' && digit(p[1])) ++p;
  // The zero skipping keeps the last digit, so "000" still leaves "0". Counting from here keeps
  // zero padding out of the length limit below.
  const unsigned char *start = p;
  while (digit(*p)) ++p;
  if (*p) return false;
  size_t significant = static_cast<size_t>(p - start);
  // Has to come before the accumulation, which could wrap with more digits. Nothing in range is
  // lost, since both 64-bit limits have 19 digits.
  if (significant >= 20) return false;
  uint64_t magnitude = 0;
  for (const unsigned char *d = start; d < p; ++d) magnitude = magnitude * 10 + (*d - '0');  // < 10^19 fits
  int64_t v;
  if (negative) {
    // The negative side reaches one further than the positive one: 2^63 is allowed here and
    // becomes INT64_MIN. Negating while still unsigned avoids signed overflow.
    if (magnitude > (uint64_t{1} << 63)) return false;
    v = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<uint64_t>(kMax64)) return false;
    v = static_cast<int64_t>(magnitude);
  }
  return v >= min && v <= max;
}

// Tests that the value is already in collapsed form and does not collapse it: "a b" passes, "a  b"
// and " a" fail. The early return for an empty value also keeps p[n - 1] inside the string.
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

// Takes a length so that valid_qname can test a prefix in place, without copying or terminating
// it. The first byte has the narrower set: "a1" passes, "1a" does not.
bool valid_ncname_n(const unsigned char *p, size_t n) {
  if (!n || !(letter(p[0]) || p[0] == '_' || p[0] >= 0x80)) return false;
  for (size_t i = 1; i < n; ++i)
    if (!name_byte(p[i])) return false;
  return true;
}

bool valid_ncname(const unsigned char *p) { return valid_ncname_n(p, std::strlen(reinterpret_cast<const char *>(p))); }

// Unlike an NCName, a name may hold colons anywhere, the first byte included.
bool valid_name(const unsigned char *p) {
  if (!*p || !(letter(*p) || *p == '_' || *p == ':' || *p >= 0x80)) return false;
  for (++p; *p; ++p)
    if (!name_byte(*p) && *p != ':') return false;
  return true;
}

// There is no separate rule for the first byte, so "-1" passes; only the empty value fails for its
// length.
bool valid_nmtoken(const unsigned char *p) {
  if (!*p) return false;
  for (; *p; ++p)
    if (!name_byte(*p) && *p != ':') return false;
  return true;
}

// Subtags of 1 to 8 bytes joined by hyphens, the first of letters only. "en-US" gives lengths 2
// and 2; "en-" fails because the subtag after the hyphen has length 0.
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

bool valid_any_uri(const unsigned char *p) {
  if (!*p) return true;
  size_t n = std::strlen(reinterpret_cast<const char *>(p));
  if (p[0] >= 0x01 && p[0] <= 0x20) return false;
  if (p[n - 1] <= 0x20) return false;
  for (size_t i = 0; i < n; ++i)
    if (p[i] < 0x20) return false;
  return true;
}

// Splits at the first colon. A second one lands in the local part and is refused there, so "a:b:c"
// fails on "b:c", and ":b" fails on its empty prefix. The prefix is not looked up in any namespace
// bindings.
bool valid_qname(const unsigned char *p) {
  const char *colon = std::strchr(reinterpret_cast<const char *>(p), ':');
  if (!colon) return valid_ncname(p);
  size_t prefix = static_cast<size_t>(reinterpret_cast<const unsigned char *>(colon) - p);
  return prefix <= 255 && valid_ncname_n(p, prefix) && valid_ncname(bytes(colon + 1));
}

// Counting the digits on each side accepts "5." and ".5" but refuses "." and a lone sign.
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
  // The named values are matched whole and with exact case, before the sign is consumed, because
  // "-INF" carries its own.
  if (!std::strcmp(s, "INF") || !std::strcmp(s, "-INF") || !std::strcmp(s, "NaN")) return true;
  if (*p == '+' || *p == '-') ++p;
  size_t mantissa = 0;
  while (digit(*p)) ++p, ++mantissa;
  if (*p == '.') {
    ++p;
    while (digit(*p)) ++p, ++mantissa;
  }
  // Digits on either side of the point count together, so ".5E-3" passes while "e5" stops here.
  if (!mantissa) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!digit(*p)) return false;
    while (digit(*p)) ++p;
  }
  return !*p;
}

// The second byte is read only when the first is a digit, so a value that ends early is never read
// past its terminator. On failure *value is left unset.
bool two_digits(const unsigned char *p, int *value) {
  if (!digit(p[0]) || !digit(p[1])) return false;
  *value = (p[0] - '0') * 10 + (p[1] - '0');
  return true;
}

// '+' or '-' hh:mm and the end; 'Z' and the end; anything else (the end
// included) is not examined further.
bool time_zone(const unsigned char *p) {
  if (*p == 'Z') return !p[1];
  if (*p == '+' || *p == '-') {
    int h, m;
    // Each test reads further only after the previous one held. In "+05:30" the colon is at index
    // 3, the minutes at 4 and 5, and the terminator at 6.
    return two_digits(p + 1, &h) && p[3] == ':' && two_digits(p + 4, &m) && !p[6];
  }
  return true;
}

// YYYY-MM, and -DD when `day`; advances p past it.
bool date_part(const unsigned char *&p, bool day) {
  for (int i = 0; i < 4; ++i)
    if (!digit(p[i])) return false;
  p += 4;
  int month, d;
  // p is the caller's own pointer and already stands past the year here, so after a failure it
  // must not be used again; valid_date_like returns at once.
  if (*p != '-' || !two_digits(p + 1, &month) || month < 1 || month > 12) return false;
  p += 3;
  if (!day) return true;
  if (*p != '-' || !two_digits(p + 1, &d) || d < 1 || d > 31) return false;
  p += 3;
  return true;
}

// Serves xs:time and the tail of xs:dateTime. In "12:30:15.25" p moves 5 bytes to the second
// colon, 3 more to the point, then over the fraction.
bool valid_time(const unsigned char *p) {
  int h, m, s;
  if (!two_digits(p, &h) || p[2] != ':' || !two_digits(p + 3, &m)) return false;
  p += 5;
  if (*p == ':') {
    if (!two_digits(p + 1, &s)) return false;
    p += 3;
    if (*p == '.') {
      ++p;
      if (!digit(*p)) return false;
      while (digit(*p)) ++p;
      return !*p;  // a fraction runs to the end of the value
    }
  }
  return time_zone(p);
}

bool valid_date_like(const unsigned char *p, bool day, bool time) {
  if (*p == '-') ++p;
  if (!date_part(p, day)) return false;
  // With a time part the zone comes after the time, so valid_time checks it instead.
  if (!time) return time_zone(p);
  if (*p != 'T' && *p != ' ') return false;
  return valid_time(p + 1);
}

bool valid_gyear(const unsigned char *p) {
  if (*p == '-') ++p;
  for (int i = 0; i < 4; ++i)
    if (!digit(p[i])) return false;
  return time_zone(p + 4);
}

bool valid_duration(const unsigned char *p) {
  if (*p == '+' || *p == '-') ++p;
  if (*p++ != 'P') return false;
  bool in_time = false;
  int components = 0;
  while (*p) {
    if (*p == 'T') {
      if (in_time) return false;
      in_time = true;
      ++p;
      if (!*p) return components > 0;
    }
    if (!digit(*p)) return false;
    while (digit(*p)) ++p;
    if (*p == '.') {
      ++p;
      if (!digit(*p)) return false;
      while (digit(*p)) ++p;
    }
    unsigned char designator = *p;
    // Has to precede the increment: in "P1" the digits run to the terminator, and stepping over it
    // would carry the loop beyond the string.
    if (!designator) return false;
    // 'T' changes which designators are refused: 'Y' after it, 'H' and 'S' before it. 'M' passes
    // on both sides, as months in "P1M" and as minutes in "PT1M".
    if (in_time && designator == 'Y') return false;
    if (!in_time && (designator == 'H' || designator == 'S')) return false;
    ++p;
    ++components;
  }
  return components > 0;
}

bool base64_byte(unsigned char c) { return letter(c) || digit(c) || c == '+' || c == '/'; }

bool valid_base64(const unsigned char *p) {
  size_t n = std::strlen(reinterpret_cast<const char *>(p));
  size_t i = 0;
  // n - i cannot wrap, since i advances by 4 only while at least 4 bytes remain.
  for (; n - i >= 4; i += 4) {
    if (!base64_byte(p[i]) || !base64_byte(p[i + 1])) return false;
    // Padding: the third byte may be '=' when the fourth is too ("QQ==").
    bool padded = p[i + 2] == '=' && p[i + 3] == '=';
    if (!base64_byte(p[i + 2]) && !padded) return false;
    // The fourth byte may be '=' alone, as in "QUI="; "QU=I" has already failed on its third byte.
    if (!base64_byte(p[i + 3]) && p[i + 3] != '=') return false;
  }
  for (; i < n; ++i)
    if (!base64_byte(p[i]) && p[i] != '=') return false;
  return true;
}

// Two digits make one byte, so an odd length fails; the empty value passes.
bool valid_hex(const unsigned char *p) {
  size_t n = std::strlen(reinterpret_cast<const char *>(p));
  if (n % 2) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (!digit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool g_month_day(const unsigned char *p) {
  int v;
  if (p[0] != '-' || p[1] != '-' || !two_digits(p + 2, &v)) return false;
  if (!p[4]) return true;
  return p[4] == '-' && two_digits(p + 5, &v) && !p[7];
}

using Rule = bool (*)(const unsigned char *);

struct NamedRule {
  const char *name;
  Rule rule;
};

// Entries can be added or moved without touching the lookup, because the slots are computed from
// this array. Row numbers shift with the order, so none should be written down as a constant.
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
    {"xs:boolean",
     [](const unsigned char *p) {
       const char *s = reinterpret_cast<const char *>(p);
       return !std::strcmp(s, "true") || !std::strcmp(s, "false") || !std::strcmp(s, "1") || !std::strcmp(s, "0");
     }},
    {"xs:decimal", valid_decimal},
    {"xs:float", valid_float},
    {"xs:double", valid_float},
    {"xs:date", [](const unsigned char *p) { return valid_date_like(p, true, false); }},
    {"xs:gYearMonth", [](const unsigned char *p) { return valid_date_like(p, false, false); }},
    {"xs:gYear", valid_gyear},
    {"xs:gMonthDay", g_month_day},
    {"xs:gMonth", [](const unsigned char *p) {
       int v;
       return p[0] == '-' && p[1] == '-' && two_digits(p + 2, &v) && !p[4];
     }},
    {"xs:gDay", [](const unsigned char *p) {
       int v;
       return p[0] == '-' && p[1] == '-' && p[2] == '-' && two_digits(p + 3, &v) && !p[5];
     }},
    {"xs:dateTime", [](const unsigned char *p) { return valid_date_like(p, true, true); }},
    {"xs:time", valid_time},
    {"xs:duration", valid_duration},
    {"xs:dayTimeDuration", valid_duration},
    {"xs:yearMonthDuration", valid_duration},
    {"xs:hexBinary", valid_hex},
    {"xs:base64Binary", valid_base64},
};

// Names are found through a hash table built at compile time: one hash and
// one comparison per check instead of a walk over every name.
constexpr size_t kIntegerRows = sizeof k_numerics / sizeof k_numerics[0];
constexpr size_t kRuleRows = sizeof kRules / sizeof kRules[0];
// A power of two, so that masking with kSlots - 1 replaces a modulo.
constexpr size_t kSlots = 128;
// Free slots are also what ends the probing loops; in a full table the search for an unknown name
// would never stop. The limit keeps row numbers within int8_t as well.
static_assert(kIntegerRows + kRuleRows < kSlots / 2, "the table keeps half of its slots free");

// Runs at compile time to fill the table and at run time to search it, so both sides agree on the
// slot. The unsigned multiplication wraps by definition.
constexpr uint32_t name_hash(const char *name) {
  uint32_t h = 2166136261u;
  for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
  return h;
}

// One numbering covers both arrays: the integer types come first, and row kIntegerRows is the
// first entry of kRules.
constexpr const char *row_name(size_t row) {
  return row < kIntegerRows ? k_numerics[row].name : kRules[row - kIntegerRows].name;
}

struct SlotTable {
  int8_t slot[kSlots];
};

constexpr SlotTable make_slots() {
  SlotTable table{};
  // Zero is a real row, xs:integer, so the zeroed table cannot stand for an empty one and -1 marks
  // a free slot.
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
  // Follows the same probing sequence as make_slots. Rows are never removed, so the first free
  // slot proves the name absent; the comparison is needed because different names can share a
  // slot.
  for (size_t at = name_hash(name) & (kSlots - 1); kSlotTable.slot[at] != -1; at = (at + 1) & (kSlots - 1)) {
    int row = kSlotTable.slot[at];
    if (std::strcmp(row_name(static_cast<size_t>(row)), name) == 0) return row;
  }
  return -1;
}

}  // namespace

// Lets a caller look a name up once and check many values by row. The name must carry the "xs:"
// prefix, as the tables do.
int xsd_builtin_row(const char *name) { return name ? find_row(name) : -1; }

// The row must come from a successful lookup and the value must not be null. A row of -1 would
// become a huge index and read outside kRules.
int xsd_builtin_valid_row(int row, const char *value) {
  if (static_cast<size_t>(row) < kIntegerRows) {
    const IntegerRow &r = k_numerics[row];
    return value_in_range(value, r.min, r.max) ? 1 : 0;
  }
  return kRules[static_cast<size_t>(row) - kIntegerRows].rule(bytes(value)) ? 1 : 0;
}

// Gives 1 for a valid value, 0 for an invalid one or a null argument, and -1 when the name is no
// built-in type, so the result must not be used as a plain boolean.
int xsd_builtin_valid(const char *name, const char *value) {
  if (!name || !value) return 0;
  int row = find_row(name);
  return row < 0 ? -1 : xsd_builtin_valid_row(row, value);
}

extern "C" QUORVEL_API int quorvel_xsd_builtin_valid(const char *name, const char *value) {
  return xsd_builtin_valid(name, value);
}
