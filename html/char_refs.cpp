// Decoding of named and numeric character references, by the HTML5 rules
// (legacy names without ';', replacement of C1 numbers, longest match) or the
// stricter HTML4 rules.
#include "html/char_refs.h"

#include <cstdint>
#include <cstring>

#include "core/text/char_reference.h"
#include "core/memory/pool.h"
#include "html/entity_table.h"

namespace {

// Turns text with '&' references into UTF-8 in one forward pass. h_decode_ex copies the bytes
// between ampersands unchanged and hands each candidate to numeric_reference or named_reference.
// These write through the shared output cursor and return the position after the reference, or
// return NULL with the cursor untouched, and then the '&' is copied literally. Named lookups are
// binary searches, so the entity and legacy tables must stay sorted bytewise by name.
constexpr size_t kMaxNameLength = 40;
// Fifteen hex digits give at most 2^60 - 1, so the 64-bit value cannot overflow. Further digits
// are consumed but not added.
constexpr size_t kMaxConvertedDigits = 15;

inline bool is_ascii_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_alnum(unsigned char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline int hex_value(unsigned char c) {
  if (is_ascii_digit(c)) return c - '0';
  // Setting bit 0x20 folds capitals: 'F' becomes 'f' and yields 15. The result -1 ends the digit
  // loop of the caller.
  unsigned char l = c | 0x20;
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// Compares a row name with the bytes: negative when the row sorts first. A
// row name that has the bytes as a proper prefix sorts after them.
int compare_name(const char *row, const char *name, size_t length) {
  int c = std::strncmp(row, name, length);
  if (c != 0) return c;
  // Equal bytes up to length mean the row has no earlier NUL, so this read stays within its
  // string. For the bytes "not", a row "notin" gives 1 and the search moves to lower rows.
  return row[length] == '\0' ? 0 : 1;
}

bool is_legacy(const char *name, size_t length) {
  size_t low = 0, high = kHtmlLegacyCount;
  while (low < high) {
    size_t mid = (low + high) / 2;
    const char *row = k_legacy_ent[mid];
    int c = compare_name(row, name, length);
    if (c == 0) return true;
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return false;
}

const HtmlEntity *find_two_code_point(const char *name, size_t length) {
  // The table is indexed by name length, with one row for each length from 9 to 13. This check
  // keeps the index between 0 and 4.
  if (length < 9 || length > 13) return nullptr;
  const HtmlEntity &row = k_html_entities2[length - 9];
  return std::memcmp(row.name, name, length) == 0 ? &row : nullptr;
}

char *write_entity(char *out, const HtmlEntity *entity) {
  out += qv::encode_utf8(entity->code_point, out);
  // A second code point of zero marks a reference that stands for one code point.
  if (entity->second_code_point) out += qv::encode_utf8(entity->second_code_point, out);
  return out;
}

uint32_t replace_html5_number(uint64_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) {
    // A number in this range without a row in k_c1 falls through and is kept as it is.
    for (const HtmlC1Replacement &row : k_c1)
      if (row.number == value) return row.code_point;
  }
  return static_cast<uint32_t>(value);
}

// A numeric reference at p ('&' '#' ...). Writes its bytes to *out and
// returns the position after it, or NULL when the '&' stays literal.
const char *numeric_reference(const char *p, const char *end, int html5, char **out) {
  const char *q = p + 2;
  bool hex = q < end && (*q == 'x' || *q == 'X');
  if (hex) ++q;
  const char *digits = q;
  uint64_t value = 0;
  size_t converted = 0;
  while (q < end) {
    int v = hex ? hex_value(static_cast<unsigned char>(*q))
                : (is_ascii_digit(static_cast<unsigned char>(*q)) ? *q - '0' : -1);
    if (v < 0) break;
    if (converted < kMaxConvertedDigits) {
      value = value * (hex ? 16 : 10) + static_cast<uint64_t>(v);
      ++converted;
    }
    ++q;
  }
  // No digits, as in "&#x;", leaves the whole sequence literal. With "&#x41;" the loop computes 4
  // * 16 + 1 = 65, which is 'A'.
  if (q == digits) return nullptr;
  uint32_t code_point;
  if (html5) {
    code_point = replace_html5_number(value);
    if (q < end && *q == ';') ++q;
  } else {
    // HTML4 mode needs the ';' and leaves zero or too large numbers as literal text, where HTML5
    // mode writes U+FFFD for them.
    if (q >= end || *q != ';' || value == 0 || value > 0x10FFFF) return nullptr;
    ++q;
    code_point = static_cast<uint32_t>(value);
    // A surrogate has no UTF-8 form; the text gets U+FFFD in its place.
    if (code_point >= 0xD800 && code_point <= 0xDFFF) code_point = 0xFFFD;
  }
  *out += qv::encode_utf8(code_point, *out);
  return q;
}

// A named reference at p ('&' then a letter or digit). As above.
const char *named_reference(const char *p, const char *end, int attribute_mode, int html5, char **out) {
  const char *name = p + 1;
  size_t length = 0;
  while (name + length < end && length < kMaxNameLength && is_alnum(static_cast<unsigned char>(name[length])))
    ++length;
  // A run of more than 40 letters and digits is cut, so the byte after the cut is not ';' and the
  // name counts as unterminated.
  bool terminated = name + length < end && name[length] == ';';
  if (!html5) {
    if (!terminated) return nullptr;
    const HtmlEntity *entity = h_entity_find(name, length);
    if (!entity) return nullptr;
    *out = write_entity(*out, entity);
    return name + length + 1;
  }
  // Tries the longest name first, then ever shorter prefixes. If "not" is a legacy name and no
  // longer match exists, "&notit;" in text decodes "not" and leaves "it;" to be copied as text.
  for (size_t l = length; l >= 1; --l) {
    if (l == length && terminated) {
      const HtmlEntity *entity = h_entity_find(name, l);
      if (!entity) entity = find_two_code_point(name, l);
      if (entity) {
        *out = write_entity(*out, entity);
        return name + l + 1;
      }
      continue;
    }
    if (!is_legacy(name, l)) continue;
    // In attributes a name followed by '=' or an alphanumeric stays literal, which keeps URL
    // queries such as "?a=1&copy=2" intact. Shorter prefixes are followed by an alphanumeric too,
    // so only the full run can match here.
    if (attribute_mode && name + l < end) {
      unsigned char next = static_cast<unsigned char>(name[l]);
      if (next == '=' || is_alnum(next)) continue;
    }
    const HtmlEntity *entity = h_entity_find(name, l);
    if (!entity) continue;
    *out = write_entity(*out, entity);
    return name + l;
  }
  return nullptr;
}

}  // namespace

// Gives the same order that compare_name relies on in the binary search of h_entity_find.
int h_ent_cmp(const HtmlEntity *a, const HtmlEntity *b) { return std::strcmp(a->name, b->name); }

// Case matters in the match, and the result points into the static table, so callers must not free
// it.
const HtmlEntity *h_entity_find(const char *name, size_t length) {
  size_t low = 0, high = kHtmlEntityCount;
  while (low < high) {
    size_t mid = (low + high) / 2;
    int c = compare_name(k_html_entities[mid].name, name, length);
    if (c == 0) return &k_html_entities[mid];
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

char *h_decode_ex(QuorvelPool *pool, const char *start, const char *end, int attribute_mode, int html5,
                  size_t *out_length) {
  size_t length = static_cast<size_t>(end - start);
  char *buffer = static_cast<char *>(quorvel_pool_alloc(pool, length + 8));
  if (!buffer) return nullptr;
  char *out = buffer;
  const char *p = start;
  while (p < end) {
    const char *amp = static_cast<const char *>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (!amp) amp = end;
    std::memcpy(out, p, static_cast<size_t>(amp - p));
    out += amp - p;
    p = amp;
    if (p == end) break;
    const char *after = nullptr;
    // An '&' as the last byte has nothing after it to inspect and stays literal.
    if (p + 1 < end) {
      unsigned char next = static_cast<unsigned char>(p[1]);
      if (next == '#')
        after = numeric_reference(p, end, html5, &out);
      else if (is_alnum(next))
        after = named_reference(p, end, attribute_mode, html5, &out);
    }
    if (after) {
      // Decoded bytes are not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
      p = after;
    } else {
      *out++ = '&';
      ++p;
    }
  }
  *out = '\0';
  // The length leaves out the final NUL. NUL bytes in the input are copied, so strlen on the
  // result can be shorter.
  if (out_length) *out_length = static_cast<size_t>(out - buffer);
  return buffer;
}
