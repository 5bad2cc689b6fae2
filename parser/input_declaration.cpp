/*
 * Walks the name="value" pairs of an XML declaration in one forward pass, stopping at the first
 * one called encoding, and hands back a view into the caller's text rather than a copy.
 */
#include "parser/input_declaration.h"

#include <cstring>

namespace qv {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_enc_char(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// The longest declaration read; a longer one is left to the parser.
constexpr size_t kScanLimit = 1024;

}  // namespace

bool read_declared_encoding(const char *text, size_t len, DeclaredEncoding *out) {
  *out = DeclaredEncoding{};
  // The blank after "<?xml" is required, so that "<?xml-stylesheet" is not taken for a
  // declaration.
  if (len < 6 || std::memcmp(text, "<?xml", 5) != 0 || !is_space(text[5])) return false;
  size_t end = len < kScanLimit ? len : kScanLimit;
  size_t i = 5;
  for (;;) {
    while (i < end && is_space(text[i])) ++i;
    // The end was reached without an encoding: still a success, told apart by the empty name.
    if (i + 1 < end && text[i] == '?' && text[i + 1] == '>') return true;
    size_t name_start = i;
    while (i < end && is_ascii_letter(text[i])) ++i;
    std::string_view name(text + name_start, i - name_start);
    if (name.empty()) return false;
    while (i < end && is_space(text[i])) ++i;
    if (i >= end || text[i] != '=') return false;
    ++i;
    while (i < end && is_space(text[i])) ++i;
    if (i >= end || (text[i] != '"' && text[i] != '\'')) return false;
    char quote = text[i++];
    size_t value_start = i;
    while (i < end && text[i] != quote && text[i] != '<' && text[i] != '>') ++i;
    if (i >= end || text[i] != quote) return false;
    if (name == "encoding") {
      out->name = std::string_view(text + value_start, i - value_start);
      out->offset = value_start;
      // A bad name still returns true, so that the caller can report it at its offset: "8859-1"
      // fails on its first character, "latin 1" on the space.
      out->valid_name = !out->name.empty() && is_ascii_letter(out->name[0]);
      for (char c : out->name)
        if (!is_enc_char(c)) out->valid_name = false;
      return true;
    }
    ++i;
  }
}

}  // namespace qv
