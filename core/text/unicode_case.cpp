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

// The final-sigma class of a character: 'I', 'C' or 0 (neither).
char sigma_class(char32_t c) {
  const UnicodeSigmaContextRange *begin = kUnicodeSigmaContext, *end = begin + kUnicodeSigmaContextCount;
  const UnicodeSigmaContextRange *range = std::upper_bound(
      begin, end, c, [](char32_t value, const UnicodeSigmaContextRange &r) { return value < r.first; });
  return range != begin && c <= range[-1].last ? range[-1].kind : 0;
}

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;

// The class of the first character, going from `at` one way or the other,
// that is not case-ignorable: 'C' when it is cased, 0 otherwise or when the
// text ends first. Broken bytes count as a character of no case.
char cased_beyond(std::string_view text, size_t at, bool forward) {
  while (forward ? at < text.size() : at > 0) {
    size_t start = at, length = 0;
    if (!forward) {
      // Back to the lead byte of the character before `at`.
      start = at - 1;
      while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    }
    const char32_t c = read_utf8(text, start, &length);
    if (length == 0 || (!forward && start + length != at)) return 0;
    const char kind = sigma_class(c);
    if (kind != 'I') return kind;
    at = forward ? start + length : start;
  }
  return 0;
}

// Whether the capital sigma at [at, at + 2) ends a word: a cased letter
// before it and none after it, case-ignorable characters passed over.
bool final_sigma(std::string_view text, size_t at) {
  return cased_beyond(text, at, false) == 'C' && cased_beyond(text, at + 2, true) != 'C';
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
    if (!upper && c == kCapitalSigma && length != 0 && final_sigma(text, at)) {
      put(kFinalSigma);
      at += length;
      continue;
    }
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
