/*
 * Checks text and names by decoding UTF-8 one sequence at a time and testing each code point
 * against ranges. A decoded length of 0 marks bytes that are not well formed, and both the text
 * scan and the name loop stop there. The Name, NCName and Nmtoken tests share one loop and differ
 * only in its two switches; the qualified name test splits at the first colon and runs the NCName
 * test on each side.
 */
#include "core/text/xml_chars.h"

namespace qv {
namespace {

struct Range {
  uint32_t first, last;
};

// NameStartChar without ':' beyond ASCII.
constexpr Range kNameStart[] = {
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},   {0x200C, 0x200D},
    {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
// What NameChar adds beyond ASCII.
constexpr Range kNameMore[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

template <size_t N>
bool in(const Range (&ranges)[N], uint32_t c) {
  for (const Range &r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

bool is_name_start(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return in(kNameStart, c);
}

bool is_name_char(uint32_t c) {
  if (c < 0x80) return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
  return in(kNameStart, c) || in(kNameMore, c);
}

bool is_xml_char(uint32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one well-formed UTF-8 sequence at text[i] (no overlong forms, no
// surrogates); 0 when there is none.
size_t decode(std::string_view text, size_t i, uint32_t *out) {
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const size_t left = text.size() - i;
  const unsigned char b = s[i];
  if (b < 0x80) {
    *out = b;
    return 1;
  }
  size_t n;
  uint32_t c, min;
  // C0 and C1 could only start overlong two-byte forms, and F5 upwards lies past 0x10FFFF; they
  // end in the 0 below, as do stray continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  // The bytes E0 80 80 give 0, below the three-byte minimum 0x800, and are refused as overlong.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *out = c;
  return n;
}

}  // namespace

size_t first_non_xml_char(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // Bytes 0x20 to 0x7F need no decoding; lower ones take the full test, which lets tab, line
    // feed and carriage return through.
    if (b >= 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    uint32_t c = 0;
    const size_t n = decode(text, i, &c);
    if (n == 0 || !is_xml_char(c)) return i;
    i += n;
  }
  return kAllCharacters;
}

namespace {

// Every character a name character, the first also a start character
// unless `any_start`; colons allowed where `colons`.
bool names_chars(std::string_view name, bool any_start, bool colons) {
  if (name.empty()) return false;
  size_t i = 0;
  bool first = !any_start;
  while (i < name.size()) {
    uint32_t c = 0;
    const size_t n = decode(name, i, &c);
    if (n == 0 || !((colons && c == ':') || (first ? is_name_start(c) : is_name_char(c)))) return false;
    first = false;
    i += n;
  }
  return true;
}

}  // namespace

bool is_ncname(std::string_view name) { return names_chars(name, false, false); }
bool is_xml_name(std::string_view name) { return names_chars(name, false, true); }
bool is_nmtoken(std::string_view name) { return names_chars(name, true, true); }

bool is_qname(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return is_ncname(name);
  // A second colon stays in the right part and fails there: "a:b:c" is refused for "b:c". An empty
  // side, as in ":a", fails too.
  return is_ncname(name.substr(0, colon)) && is_ncname(name.substr(colon + 1));
}

}  // namespace qv
