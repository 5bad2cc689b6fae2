// Mapping UTF-8 text through the case tables.
#include "core/text/unicode_case.h"

#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/text/char_reference.h"

namespace qv {

namespace {

// The code point of the well-formed UTF-8 sequence at text[at], with its
// length in *length; 0 with length 0 when the bytes there are not one.
char32_t read_utf8(std::string_view text, size_t at, size_t *length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  size_t count = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  *length = 0;
  if (count == 0 || at + count > text.size()) return 0;
  if (count == 1) {
    *length = 1;
    return lead;
  }
  char32_t c = lead & (0x7F >> count);
  for (size_t i = 1; i < count; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[count] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *length = count;
  return c;
}

}  // namespace

const UnicodeCaseRow *unicode_case_row(char32_t c, bool upper) {
  const UnicodeCaseRow *begin = upper ? kUnicodeUpperRows : kUnicodeLowerRows;
  const UnicodeCaseRow *end = begin + (upper ? kUnicodeUpperRowsCount : kUnicodeLowerRowsCount);
  const UnicodeCaseRow *row =
      std::lower_bound(begin, end, c, [](const UnicodeCaseRow &r, char32_t value) { return r.from < value; });
  return row != end && row->from == c ? row : nullptr;
}

namespace {

// Walks the text once, mapping each character; writes to `out` when it is
// not NULL and returns the length of the result either way.
size_t map_text(std::string_view text, bool upper, char *out) {
  char scratch[4];
  size_t n = 0;
  const auto put = [&](char32_t c) {
    const size_t length = encode_utf8(c, out != nullptr ? out + n : scratch);
    n += length;
  };
  for (size_t at = 0; at < text.size();) {
    size_t length = 0;
    const char32_t c = read_utf8(text, at, &length);
    const UnicodeCaseRow *row = length != 0 ? unicode_case_row(c, upper) : nullptr;
    if (row == nullptr) {
      // Unchanged: the bytes themselves (one byte of a broken sequence).
      const size_t take = length != 0 ? length : 1;
      if (out != nullptr) std::memcpy(out + n, text.data() + at, take);
      n += take;
      at += take;
      continue;
    }
    put(row->to);
    for (char16_t more : row->more)
      if (more != 0) put(more);
    at += length;
  }
  return n;
}

}  // namespace

char *unicode_case_map(std::string_view text, bool upper) {
  const size_t size = map_text(text, upper, nullptr);
  auto *out = static_cast<char *>(rt_alloc(size + 1));
  if (out == nullptr) return nullptr;
  map_text(text, upper, out);
  out[size] = '\0';
  return out;
}

}  // namespace qv
