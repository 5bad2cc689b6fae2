// Character maps and normalization as text is written (see text_mapping.h).
#include "output/text_mapping.h"

#include <algorithm>
#include <cstdio>

#include "core/memory/alloc.h"
#include "output/serialize_write.h"

namespace {

// The length of the UTF-8 sequence `lead` begins; a stray byte counts as
// one.
size_t sequence_length(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The code point of a whole sequence.
uint32_t decode(std::string_view bytes) {
  // Needs at least one byte. The shift keeps the payload bits of the lead: for C3 A9 the mask is
  // 0x7F >> 2 = 0x1F, giving 3, and (3 << 6) | 0x29 is 0xE9.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  uint32_t cp = lead & (0x7F >> bytes.size());
  for (size_t i = 1; i < bytes.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return cp;
}

void write_escaped(OutputBuffer *out, std::string_view run, TextEscape escape) {
  if (run.empty()) return;
  if (escape == TextEscape::kNone) {
    out_text(out, run);
    return;
  }
  const size_t factor = escape == TextEscape::kText ? kTextEscapeFactor : kAttributeEscapeFactor;
  // The order matters: room for the escaped run first, then the write position, then the commit of
  // the end the escape function returned. Without room the run is dropped.
  if (!out_room_escaped(out, run.size(), factor, 0)) return;
  char *w = out_end(out);
  if (escape == TextEscape::kText)
    w = escape_text(w, run.data(), run.size());
  else
    w = escape_attribute(w, run.data(), run.size(), escape == TextEscape::kHtmlAttribute);
  out_commit(out, w);
}

// A run without mapped characters: normalized, then escaped.
void write_run(OutputBuffer *out, std::string_view run, TextEscape escape) {
  // The object must live until the run is written, because its view may point into the string it
  // owns.
  const NormalizedText normalized(out, run);
  if (!normalized.failed()) write_escaped(out, normalized.view(), escape);
}

}  // namespace

NormalizedText::NormalizedText(OutputBuffer *out, std::string_view text) : text_(text) {
  // ASCII text is the same in every Unicode normalization form, so the view stays on the caller's
  // bytes and nothing is allocated.
  if (!out->normalize_text || is_ascii(text)) return;
  owned_ = out->normalize_text(text.data(), text.size());
  if (owned_) {
    text_ = owned_;
  } else {
    failed_ = true;
    out->error = 1;
  }
}

NormalizedText::~NormalizedText() { qv::rt_free(owned_); }

uint32_t leading_code_point(const char *text, size_t *length) {
  size_t count = sequence_length(static_cast<unsigned char>(text[0]));
  // A NUL inside the sequence cuts it short, so decoding never reads past the end of the text: E2
  // followed by NUL counts as one byte and yields 0xE2.
  for (size_t i = 1; i < count; ++i)
    if (!text[i]) count = i;
  if (length) *length = count;
  return decode(std::string_view(text, count));
}

// Binary search over the half-open range [low, high). It relies on the mappings being sorted by
// code point; an unsorted map would miss entries.
const CharacterMapping *character_map_find(const OutputCharacterMap &map, uint32_t code_point) {
  size_t low = 0;
  size_t high = map.count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const CharacterMapping &m = map.mappings[middle];
    if (m.code_point == code_point) return &m;
    if (m.code_point < code_point)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

namespace {

// The html method writes the control characters #x7F-#x9F as character
// references (Serialization 3.0 §7.1): they are allowed in XML, not in
// HTML.
bool is_html_control(uint32_t cp) { return cp >= 0x7F && cp <= 0x9F; }

// Works on bytes without decoding: U+0080 to U+009F are encoded as C2 80 to C2 9F, so C2 85
// matches while C2 A0, the no-break space, does not.
bool has_html_control(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

}  // namespace

bool out_maps_text_by_settings(const OutputBuffer *out, std::string_view text) {
  return (out->character_map && out->character_map->count) || out->normalize_text ||
         (out->html && has_html_control(text));
}

void write_mapped_text(OutputBuffer *out, std::string_view text, TextEscape escape) {
  const OutputCharacterMap *map = out->character_map && out->character_map->count ? out->character_map : nullptr;
  // Raw text is written unescaped, where a character reference would not be recognized, so its
  // control characters are left alone.
  const bool controls = out->html && escape != TextEscape::kNone;
  size_t start = 0;
  // With neither a map nor controls to look for, the loop is skipped and the whole text goes to
  // the last write_run() as one run.
  for (size_t i = 0; (map || controls) && i < text.size();) {
    // The view need not end in a NUL, so a sequence cut off at its end is clamped to the bytes
    // left.
    const size_t length = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    const uint32_t cp = decode(text.substr(i, length));
    const CharacterMapping *mapping = map ? character_map_find(*map, cp) : nullptr;
    i += length;
    if (!mapping && !(controls && is_html_control(cp))) continue;
    // i is already past the character, so i - length is where it begins. With X mapped, "aXb"
    // writes the run "a", the replacement, and finally the run "b".
    write_run(out, text.substr(start, i - length - start), escape);
    // A mapping wins over the control reference, so a mapped control character is written as its
    // replacement.
    if (mapping) {
      out_bytes(out, mapping->replacement, mapping->length);
    } else {
      // Only code points 127 to 159 get here, so the longest result is "&#159;": six characters
      // and a NUL, within the eight bytes.
      char reference[8];
      const int n = std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(cp));
      out_bytes(out, reference, static_cast<size_t>(n));
    }
    start = i;
  }
  write_run(out, text.substr(start), escape);
}
