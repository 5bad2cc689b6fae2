/*
 * Scans the tag once, counting the current part's length and judging it at each hyphen.
 */
#include "xslt/compile/language_tag.h"

bool xslt_is_language_tag(std::string_view text) {
  size_t part = 0;
  bool first = true;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The end of the text closes the last part too, so "" and "en-" fail.
    if (i == text.size() || text[i] == '-') {
      if (part == 0 || part > 8) return false;
      part = 0;
      first = false;
      continue;
    }
    char c = text[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    // Digits need an earlier part: "en-029" passes, "1a" fails.
    if (!(letter || (digit && !first))) return false;
    ++part;
  }
  return true;
}
