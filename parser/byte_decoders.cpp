/*
 * Converts UTF-16 and single-byte text to UTF-8 in one forward pass over the input, into a buffer
 * the caller has sized. Both decoders stop at the first bad unit and still report the bytes
 * written so far along with the offset where they stopped. Single-byte text goes through the table
 * chosen by its encoding kind, or through the windows-1252 block below when there is no table.
 */
#include "parser/byte_decoders.h"

#include <cstdint>
#include <cstring>

#include "core/text/char_reference.h"
#include "parser/single_byte_encodings.h"

namespace qv {
namespace {

// windows-1252 0x80..0x9F; 0 marks the five bytes without a character.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

uint32_t windows_1252_high(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : 0;
}

bool decode_utf16(const char *src, size_t len, bool little, char *dst, size_t *written, size_t *error_offset) {
  const auto *s = reinterpret_cast<const unsigned char *>(src);
  auto unit_at = [&](size_t i) -> uint32_t {
    return little ? static_cast<uint32_t>(s[i] | (s[i + 1] << 8)) : static_cast<uint32_t>((s[i] << 8) | s[i + 1]);
  };
  size_t out = 0;
  size_t i = 0;
  bool ok = true;
  while (i + 1 < len) {
    uint32_t code_point = unit_at(i);
    size_t consumed = 2;
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      // A high surrogate without two more bytes behind it gets 0 here, which fails the range test,
      // so a cut-off pair is reported at its first unit.
      uint32_t low = i + 3 < len ? unit_at(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) {
        ok = false;
        break;
      }
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
      consumed = 4;
    } else if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
      ok = false;
      break;
    }
    out += encode_utf8(code_point, dst + out);
    i += consumed;
  }
  // The loop can leave one byte over when len is odd; i is then its offset.
  if (ok && i < len) ok = false;
  *written = out;
  *error_offset = i;
  return ok;
}

bool decode_single_byte(const char *src, size_t len, EncodingKind kind, char *dst, size_t *written,
                        size_t *error_offset) {
  const auto *s = reinterpret_cast<const unsigned char *>(src);
  const uint16_t *table = single_byte_encoding_table(encoding_table_index(kind));
  size_t out = 0;
  for (size_t i = 0; i < len; ++i) {
    uint32_t code_point = s[i];
    if (code_point >= 0x80 && table) {
      code_point = table[code_point - 0x80];
      if (code_point == 0) {
        *written = out;
        *error_offset = i;
        return false;
      }
    } else if (code_point >= 0x80 && code_point < 0xA0 && kind == EncodingKind::kWindows1252) {
      code_point = kWindows1252High[code_point - 0x80];
      if (code_point == 0) {
        *written = out;
        *error_offset = i;
        return false;
      }
    }
    // Bytes that no table mapped keep their value as the code point, which is ISO-8859-1.
    if (code_point < 0x80)
      dst[out++] = static_cast<char>(code_point);
    else
      out += encode_utf8(code_point, dst + out);
  }
  *written = out;
  *error_offset = len;
  return true;
}

size_t first_non_ascii(const char *src, size_t len) {
  const auto *s = reinterpret_cast<const unsigned char *>(src);
  size_t i = 0;
  // Eight bytes at a time while no high bit is set.
  for (; i + 8 <= len; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    // The mask is the same in either byte order; the loop below finds the exact byte within this
    // word.
    if (word & 0x8080808080808080ull) break;
  }
  while (i < len && s[i] < 0x80) ++i;
  return i;
}

}  // namespace qv
