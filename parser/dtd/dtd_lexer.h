// Byte-level scanning helpers of the DTD reader. Every helper works on the
// range [p, end) and never reads past end; none depends on the locale.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace qv::dtd {

// Whitespace as the C locale classifies it.
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Name bytes: ASCII letters and digits, '-', '.', ':', '_', and every byte
// of a multi-byte UTF-8 character, as the document parser reads names.
constexpr bool is_name_byte(char c) {
  return is_ascii_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

inline const char *skip_space(const char *p, const char *end) {
  while (p < end && is_space(*p)) ++p;
  return p;
}

inline bool starts_with(const char *p, const char *end, std::string_view word) {
  return static_cast<size_t>(end - p) >= word.size() && std::memcmp(p, word.data(), word.size()) == 0;
}

// First occurrence of the byte, or end.
inline const char *find_byte(const char *p, const char *end, char c) {
  if (p >= end) return end;
  const void *hit = std::memchr(p, c, static_cast<size_t>(end - p));
  return hit ? static_cast<const char *>(hit) : end;
}

// First occurrence of the text, or end.
inline const char *find_text(const char *p, const char *end, std::string_view text) {
  const std::string_view range(p, static_cast<size_t>(end - p));
  const size_t at = range.find(text);
  return at == std::string_view::npos ? end : p + at;
}

// Just past the first occurrence of the byte, or end.
inline const char *skip_past(const char *p, const char *end, char c) {
  const char *hit = find_byte(p, end, c);
  return hit < end ? hit + 1 : end;
}

// Just past the first occurrence of the text, or end.
inline const char *skip_past_text(const char *p, const char *end, std::string_view text) {
  const char *hit = find_text(p, end, text);
  return hit < end ? hit + text.size() : end;
}

// Bytes that may start a name: not a digit, '-' or '.'.
constexpr bool is_name_start_byte(char c) {
  return is_name_byte(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

// A name after optional whitespace; *p moves past it. Empty when none (also
// when what follows cannot start a name, as a declared name that no
// document could carry).
inline std::string_view scan_name(const char *&p, const char *end) {
  p = skip_space(p, end);
  const char *start = p;
  if (p == end || !is_name_start_byte(*p)) return std::string_view(start, 0);
  while (p < end && is_name_byte(*p)) ++p;
  return std::string_view(start, static_cast<size_t>(p - start));
}

// A quoted literal after optional whitespace: from '"' or '\'' to the same
// byte, or to end when it is not closed. Returns false (and leaves *p
// where it was) when no quote starts there; *p moves past the literal.
inline bool scan_literal(const char *&p, const char *end, std::string_view *value) {
  const char *q = skip_space(p, end);
  if (q >= end || (*q != '"' && *q != '\'')) return false;
  const char quote = *q++;
  const char *close = find_byte(q, end, quote);
  *value = std::string_view(q, static_cast<size_t>(close - q));
  p = close < end ? close + 1 : end;
  return true;
}

// The '>' that ends a declaration, quoted literals skipped; end when none.
inline const char *declaration_end(const char *p, const char *end) {
  while (p < end) {
    if (*p == '>') return p;
    if (*p == '"' || *p == '\'') {
      p = skip_past(p + 1, end, *p);
      continue;
    }
    ++p;
  }
  return end;
}

}  // namespace qv::dtd
