// The XPath 1.0 mode's pre-scan; see version_scan.h.
#include "xpath/front/version_scan.h"

#include <cstring>

namespace {

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// strncmp stops at the terminator, so a word tested near the end of the text reads nothing past
// it.
bool starts(const char *at, const char *word) { return std::strncmp(at, word, std::strlen(word)) == 0; }

// A constructor keyword followed by optional white space and `{`.
bool keyword_then_brace(const char *at, const char *word) {
  if (!starts(at, word)) return false;
  at += std::strlen(word);
  while (is_space(*at)) ++at;
  return *at == '{';
}

bool rejected_at_word_start(const char *at) {
  if (starts(at, "let ")) return true;
  // With all eight letters matched, at[8] is at worst the terminator.
  if (starts(at, "function") && (at[8] == '(' || at[8] == ' ')) return true;
  return keyword_then_brace(at, "map") || keyword_then_brace(at, "array");
}

}  // namespace

bool xpath_uses_3x_syntax(const char *text) {
  if (text == nullptr) return false;
  for (const char *at = text; *at != '\0'; ++at) {
    char c = *at;
    if (c == '\'' || c == '"' || c == '`') {
      // A doubled quote needs no case of its own: 'it''s' is skipped as two literals standing side
      // by side.
      const char *close = std::strchr(at + 1, c);
      if (close == nullptr) {
        if (c == '`') return true;
        // An unclosed ' or " ends the scan with false, since the rest of the text would lie inside
        // the literal.
        break;
      }
      at = close;
      continue;
    }
    if ((c == '!' && at[1] != '=') || c == '?' || (c == '=' && at[1] == '>')) return true;
    // The test for the first byte comes first, as at[-1] would lie before the text. In "bitmap {"
    // the "map" follows a letter and is passed over.
    bool word_start = at == text || !is_word_byte(at[-1]);
    if (word_start && rejected_at_word_start(at)) return true;
  }
  return false;
}
