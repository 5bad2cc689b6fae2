// Character maps and Unicode normalization, applied by the serializer to
// text and attribute values as it writes them (Serialization 3.0 §11): a
// mapped character is replaced by its string, written as it stands (neither
// escaped nor normalized); the runs between mapped characters are
// normalized, then escaped as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/output_buffer.h"

struct CharacterMapping {
  uint32_t code_point;
  const char *replacement;  // borrowed
  size_t length;
};

// The mappings in force, sorted by code point, one per code point.
struct OutputCharacterMap {
  const CharacterMapping *mappings;
  size_t count;
};

// Rewrites a run of text into a normalization form. Returns a NUL-terminated
// string of the runtime allocation layer (qv::rt_free), or NULL to keep the
// run as it is.
using TextNormalizer = char *(*)(const char *text, size_t length);

// The code point the NUL-terminated UTF-8 text begins with; the length of
// its sequence in *length when length is non-NULL. A stray byte stands for
// itself.
uint32_t leading_code_point(const char *text, size_t *length);

// The text in the buffer's normalization form (only text beyond ASCII can
// change), held until the end of the scope. failed() when memory ran out:
// the buffer's error is set then.
class NormalizedText {
 public:
  NormalizedText(OutputBuffer *out, std::string_view text);
  ~NormalizedText();
  NormalizedText(const NormalizedText &) = delete;
  NormalizedText &operator=(const NormalizedText &) = delete;

  std::string_view view() const { return text_; }
  bool failed() const { return failed_; }

 private:
  char *owned_ = nullptr;
  std::string_view text_;
  bool failed_ = false;
};

// The mapping of a code point, or NULL.
const CharacterMapping *character_map_find(const OutputCharacterMap &map, uint32_t code_point);

// How the runs between mapped characters are escaped.
enum class TextEscape : uint8_t { kText, kAttribute, kHtmlAttribute, kNone };

// The same once the buffer has a map, a normalizer or the html method.
bool out_maps_text_by_settings(const OutputBuffer *out, std::string_view text);

// True when the text is to be written through write_mapped_text: the
// buffer maps or normalizes what it writes, or the html method meets a
// control character it writes as a reference. Asked for every text and
// value: plain XML output answers without a call.
inline bool out_maps_text(const OutputBuffer *out, std::string_view text) {
  if (!out->character_map && !out->normalize_text && !out->html) return false;
  return out_maps_text_by_settings(out, text);
}

// Writes the text through the buffer's character map and normalizer, the
// html method's control characters (#x7F-#x9F) as references outside raw
// text.
void write_mapped_text(OutputBuffer *out, std::string_view text, TextEscape escape);
