// Byte classes of the XQuery front end. ASCII only, independent of the
// process locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace xq {

constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(char c) { return is_letter(c) || is_digit(c); }
constexpr bool is_quote(char c) { return c == '\'' || c == '"'; }
// Names of direct constructors and variables: letters, digits, '-', '.', ':', '_'.
constexpr bool is_name_byte(char c) { return is_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_'; }
constexpr bool is_name_start(char c) { return is_letter(c) || c == ':' || c == '_'; }
// Words (keywords) start with a letter or '_' and go on with letters,
// digits, '-', '.' and '_'.
constexpr bool is_word_start(char c) { return is_letter(c) || c == '_'; }
constexpr bool is_word_byte(char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_'; }

inline const char *skip_spaces(const char *p, const char *end) {
  while (p < end && is_space(*p)) ++p;
  return p;
}
inline const char *skip_name_bytes(const char *p, const char *end) {
  while (p < end && is_name_byte(*p)) ++p;
  return p;
}
inline const char *skip_word_bytes(const char *p, const char *end) {
  while (p < end && is_word_byte(*p)) ++p;
  return p;
}
inline bool starts_with(const char *p, const char *end, std::string_view prefix) {
  return static_cast<size_t>(end - p) >= prefix.size() && std::string_view(p, prefix.size()) == prefix;
}
// Position after the string literal whose opening quote is at `p` (the
// next equal quote closes it); NULL when it is not closed. A doubled quote
// reads as two literals back to back, which spans the same bytes.
inline const char *skip_quoted(const char *p, const char *end) {
  char quote = *p;
  for (++p; p < end; ++p)
    if (*p == quote) return p + 1;
  return nullptr;
}
// Position after the attribute value whose opening quote is at `p`: its
// enclosed expressions are skipped with their string literals, so a quote
// of a constructor nested inside one does not end the value; `{{` and `}}`
// stand for braces. A value whose braces do not close ends at the next
// equal quote (its reader then refuses it); NULL when it is not closed.
inline const char *skip_attribute_value(const char *p, const char *end) {
  const char *open = p;
  char quote = *p;
  long depth = 0;
  for (++p; p < end;) {
    char c = *p;
    if (depth > 0 && (c == '"' || c == '\'')) {
      p = skip_quoted(p, end);
      if (p == nullptr) return skip_quoted(open, end);
      continue;
    }
    if (depth == 0 && c == quote) return p + 1;
    if (depth == 0 && (c == '{' || c == '}') && p + 1 < end && p[1] == c) {
      p += 2;
      continue;
    }
    if (c == '{') ++depth;
    else if (c == '}' && depth > 0) --depth;
    ++p;
  }
  return skip_quoted(open, end);
}
// Position of the first occurrence of `needle` at or after `p`; NULL when none.
inline const char *find_text(const char *p, const char *end, std::string_view needle) {
  for (; static_cast<size_t>(end - p) >= needle.size(); ++p)
    if (std::string_view(p, needle.size()) == needle) return p;
  return nullptr;
}

// `p` at "(:": position after the matching ":)", comments nesting; NULL
// when the text ends first.
inline const char *skip_comment(const char *p, const char *end) {
  long depth = 0;
  while (p < end) {
    if (starts_with(p, end, "(:")) {
      ++depth;
      p += 2;
    } else if (starts_with(p, end, ":)")) {
      p += 2;
      if (--depth == 0) return p;
    } else {
      ++p;
    }
  }
  return nullptr;
}
// `p` at '{': position of the matching '}' with braces counted and string
// literals skipped; NULL when there is none before `end`.
inline const char *matching_brace(const char *p, const char *end) {
  long depth = 0;
  while (p < end) {
    if (is_quote(*p)) {
      p = skip_quoted(p, end);
      if (!p) return nullptr;
      continue;
    }
    if (*p == '{') {
      ++depth;
    } else if (*p == '}' && --depth == 0) {
      return p;
    }
    ++p;
  }
  return nullptr;
}

}  // namespace xq
