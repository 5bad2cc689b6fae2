// Byte classes of the HTML scanner and tree builder.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

// TAB, LF, FF, CR, SPACE.
inline bool h_is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
// TAB, LF, CR, SPACE (no FF).
inline bool h_is_plain_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool h_is_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool h_is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline char h_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether every byte of [p, end) passes the test.
template <typename Test>
inline bool h_all_bytes(const char *p, const char *end, Test test) {
  for (; p < end; ++p)
    if (!test(static_cast<unsigned char>(*p))) return false;
  return true;
}
inline bool h_all_plain_space(const char *p, const char *end) { return h_all_bytes(p, end, h_is_plain_space); }
inline bool h_all_space_or_nul(const char *p, const char *end) {
  return h_all_bytes(p, end, [](unsigned char c) { return c == 0 || h_is_space(c); });
}
// Equality of n bytes, folding A-Z in `text` only.
inline bool h_ieq_n(const char *text, const char *lower_name, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (h_lower(text[i]) != lower_name[i]) return false;
  return true;
}

// Whether a name of n bytes equals a NUL-terminated name, folding A-Z on
// both sides (foreign element names keep their capitals, e.g.
// foreignObject, while end-tag names come as written).
inline bool h_ieq_fold(const char *text, size_t n, const char *name) {
  for (size_t i = 0; i < n; ++i)
    if (name[i] == '\0' || h_lower(text[i]) != h_lower(name[i])) return false;
  return name[n] == '\0';
}

// Whether the name is one of the listed ones.
inline bool h_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (name == n) return true;
  return false;
}
