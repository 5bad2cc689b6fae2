/*
 * Tells UTF-8 from UTF-16 by looking at the first bytes alone, without converting or validating
 * anything.
 */
#include "parser/input_encoding.h"

#include <cstring>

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
  // A declaration may name another encoding, so such text has to take the full recognition.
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
    // FF FE 00 00 opens four-byte text, so a mark followed by a zero unit is not read as UTF-16.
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
  // A printable ASCII character in UTF-16 has a zero byte after it (little-endian) or before it
  // (big-endian). "<root/>" in little-endian gives le = 7 and be = 0, which passes the threshold
  // of six.
  for (size_t k = 0; k + 1 < window; k += 2)
    if (is_printable_ascii(s[k]) && s[k + 1] == 0) ++le;
  for (size_t k = 1; k + 1 < window; k += 2)
    if (is_printable_ascii(s[k]) && s[k - 1] == 0) ++be;
  if (le > be && le >= 6) return InputEncoding::kUtf16LE;
  if (be > le && be >= 6) return InputEncoding::kUtf16BE;
  return InputEncoding::kUtf8;
}

}  // namespace qv
