#include "parser/input_encoding.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/char_reference.h"

namespace qv {
namespace {

bool is_blank(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool is_printable_ascii(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

const unsigned char *bytes(const char *p) { return reinterpret_cast<const unsigned char *>(p); }

}  // namespace

bool input_fast_path_utf8(const char *text, size_t len) {
  const unsigned char *s = bytes(text);
  size_t i = 0;
  while (i < len && is_blank(s[i])) ++i;
  if (i == len || s[i] != '<') return false;
  if (len - i >= 5 && std::memcmp(s + i + 1, "?xml", 4) == 0) return false;
  size_t window_end = len < 64 ? len : 64;
  for (size_t k = i; k < window_end; ++k)
    if (s[k] == 0) return false;
  return true;
}

InputEncoding detect_input_encoding(const char *text, size_t len, bool *has_mark) {
  const unsigned char *s = bytes(text);
  *has_mark = false;
  if (len >= 2) {
    bool zero_unit_follows = len >= 4 && s[2] == 0 && s[3] == 0;
    if (!zero_unit_follows) {
      if (s[0] == 0xFE && s[1] == 0xFF) {
        *has_mark = true;
        return InputEncoding::kUtf16BE;
      }
      if (s[0] == 0xFF && s[1] == 0xFE) {
        *has_mark = true;
        return InputEncoding::kUtf16LE;
      }
    }
  }
  if (len < 4) return InputEncoding::kUtf8;
  size_t window = len < 100 ? len : 100;
  int le = 0, be = 0;
  for (size_t k = 0; k + 1 < window; k += 2)
    if (is_printable_ascii(s[k]) && s[k + 1] == 0) ++le;
  for (size_t k = 1; k + 1 < window; k += 2)
    if (is_printable_ascii(s[k]) && s[k - 1] == 0) ++be;
  if (le > be && le >= 6) return InputEncoding::kUtf16LE;
  if (be > le && be >= 6) return InputEncoding::kUtf16BE;
  return InputEncoding::kUtf8;
}

size_t utf16_to_utf8(const char *src, size_t len, char *dst, size_t size, int order) {
  const unsigned char *s = bytes(src);
  auto unit_at = [&](size_t i) -> uint32_t {
    return order == 1 ? static_cast<uint32_t>(s[i] | (s[i + 1] << 8)) : static_cast<uint32_t>((s[i] << 8) | s[i + 1]);
  };
  size_t i = 0;
  if (len >= 2 && ((s[0] == 0xFE && s[1] == 0xFF) || (s[0] == 0xFF && s[1] == 0xFE)) &&
      !(len >= 4 && s[2] == 0 && s[3] == 0))
    i = 2;
  size_t out = 0;
  while (i + 1 < len) {
    uint32_t unit = unit_at(i);
    uint32_t code_point = unit;
    size_t consumed = 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= len) break;
      uint32_t low = unit_at(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) break;
      code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      consumed = 4;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      break;
    }
    char encoded[4];
    size_t n = encode_utf8(code_point, encoded);
    if (n == 0 || out + n > size) break;
    std::memcpy(dst + out, encoded, n);
    out += n;
    i += consumed;
  }
  return out;
}

bool declares_latin1(const char *text, size_t len) {
  if (len < 20 || std::memcmp(text, "<?xml", 5) != 0) return false;
  // The search stops at the first zero byte.
  size_t limit = strnlen(text, len);
  std::string_view s(text, limit);
  size_t off = s.find("encoding");
  if (off == std::string_view::npos || off + 8 >= len) return false;
  size_t i = off + 8;
  auto skip_blanks = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  skip_blanks();
  if (i >= s.size() || s[i] != '=') return false;
  ++i;
  skip_blanks();
  if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return false;
  char quote = s[i++];
  size_t close = s.find(quote, i);
  if (close == std::string_view::npos) return false;
  std::string_view value = s.substr(i, close - i);
  if (value.empty() || value.size() > 64) return false;
  constexpr std::string_view kLabels[] = {"ISO-8859-1", "iso-8859-1", "ISO8859-1", "LATIN1",
                                          "latin1",     "LATIN-1",    "latin-1"};
  for (std::string_view label : kLabels)
    if (value == label) return true;
  return false;
}

size_t latin1_to_utf8(const char *src, size_t len, char *dst) {
  const unsigned char *s = bytes(src);
  size_t out = 0;
  for (size_t i = 0; i < len; ++i) {
    unsigned char b = s[i];
    if (b < 0x80) {
      dst[out++] = static_cast<char>(b);
    } else {
      dst[out++] = static_cast<char>(0xC0 | (b >> 6));
      dst[out++] = static_cast<char>(b & 0xBF);
    }
  }
  return out;
}

}  // namespace qv
