#include "output/output_encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/single_byte_encodings.h"
#include "parser/byte_decoders.h"

namespace qv {
namespace {

// The byte for a code point in the encoding, or -1 when it has none.
int byte_for(uint32_t cp, EncodingKind kind) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (kind == EncodingKind::kAscii) return -1;
  if (kind == EncodingKind::kLatin1) return cp < 0x100 ? static_cast<int>(cp) : -1;
  if (const uint16_t *table = single_byte_encoding_table(encoding_table_index(kind)))
    return single_byte_encoding_byte(table, cp);
  if (cp >= 0xA0 && cp < 0x100) return static_cast<int>(cp);
  for (int b = 0x80; b < 0xA0; ++b)
    if (windows_1252_high(static_cast<unsigned char>(b)) == cp) return b;
  return -1;
}

// The code point of the UTF-8 sequence at s[i] and its length; 0 for bytes
// that are no UTF-8.
int next_code_point(const unsigned char *s, size_t length, size_t i, uint32_t *cp) {
  const unsigned char b = s[i];
  int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (n == 0 || i + static_cast<size_t>(n) > length) return 0;
  uint32_t v = n == 1 ? b : b & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[i + k] & 0x3F);
  }
  *cp = v;
  return n;
}

// Where a character stands in the serialized text.
enum class Place { kContent, kTag, kValue, kClosed };

struct Scanner {
  Place place = Place::kContent;
  char quote = 0;
  const char *closer = nullptr;  // the end of a comment, PI, CDATA section or DOCTYPE
  int brackets = 0;              // DOCTYPE: '[' not yet closed
};

bool starts(const char *p, const char *end, const char *prefix) {
  const size_t n = std::strlen(prefix);
  return static_cast<size_t>(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

// Moves the scanner over one ASCII byte at p.
void step(Scanner &s, const char *p, const char *end) {
  const char c = *p;
  switch (s.place) {
    case Place::kContent:
      if (c != '<') return;
      if (starts(p, end, "<!--")) s.closer = "-->";
      else if (starts(p, end, "<![CDATA[")) s.closer = "]]>";
      else if (starts(p, end, "<?")) s.closer = "?>";
      else if (starts(p, end, "<!")) s.closer = ">";
      else s.closer = nullptr;
      s.brackets = 0;
      s.place = s.closer ? Place::kClosed : Place::kTag;
      return;
    case Place::kTag:
      if (c == '"' || c == '\'') {
        s.quote = c;
        s.place = Place::kValue;
      } else if (c == '>') {
        s.place = Place::kContent;
      }
      return;
    case Place::kValue:
      if (c == s.quote) s.place = Place::kTag;
      return;
    case Place::kClosed: {
      if (s.closer[0] == '>') {
        // A document type declaration ends at a '>' outside its subset
        // and outside quotes.
        if (s.quote) {
          if (c == s.quote) s.quote = 0;
        } else if (c == '"' || c == '\'') {
          s.quote = c;
        } else if (c == '[') {
          ++s.brackets;
        } else if (c == ']') {
          --s.brackets;
        } else if (c == '>' && s.brackets <= 0) {
          s.place = Place::kContent;
        }
        return;
      }
      // Past the opener, which never ends with its closer's last byte.
      const size_t n = std::strlen(s.closer);
      if (c == s.closer[n - 1] && std::memcmp(p + 1 - n, s.closer, n) == 0) s.place = Place::kContent;
      return;
    }
  }
}

}  // namespace

bool is_single_byte_output(const char *label, EncodingKind *kind) {
  if (!label) return false;
  *kind = encoding_by_name(label);
  return *kind == EncodingKind::kAscii || is_single_byte_kind(*kind);
}

char *encode_single_byte_output(const char *text, size_t length, EncodingKind kind, size_t *out_length) {
  // A reference takes at most 3.5 times the bytes of its character ("&#x7FF;").
  auto *out = static_cast<char *>(rt_alloc(length * 4 + 1));
  if (!out) return nullptr;
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  size_t o = 0;
  Scanner scanner;
  bool ok = true;
  for (size_t i = 0; i < length && ok;) {
    if (s[i] < 0x80) {
      step(scanner, text + i, text + length);
      out[o++] = text[i++];
      continue;
    }
    uint32_t cp = 0;
    const int n = next_code_point(s, length, i, &cp);
    const int byte = n ? byte_for(cp, kind) : -1;
    if (n && byte >= 0)
      out[o++] = static_cast<char>(byte);
    else if (n && (scanner.place == Place::kContent || scanner.place == Place::kValue))
      o += static_cast<size_t>(std::snprintf(out + o, 11, "&#x%X;", cp));
    else
      ok = false;
    i += static_cast<size_t>(n);
  }
  if (!ok) {
    rt_free(out);
    return nullptr;
  }
  out[o] = '\0';
  *out_length = o;
  return out;
}

}  // namespace qv
