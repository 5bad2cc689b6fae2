// Typed readings of an element's text: integers (decimal or "0x"
// hexadecimal), floating-point numbers and booleans. Every conversion goes
// through std::from_chars, so the locale never changes a result; text that
// does not read completely as the type gives the caller's default.
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "quorvel.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White space as a C number reader skips it, in every locale.
bool is_space(char c) { return is_blank(c) || c == '\v' || c == '\f'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view skip_leading_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_blanks(std::string_view text) {
  text = skip_leading_blanks(text);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with_hex_marker(std::string_view text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Unsigned 64-bit value of the whole text, in base 16 after "0x", else 10.
// False unless at least one digit was read and nothing follows.
bool read_unsigned(std::string_view text, uint64_t *value) {
  int base = 10;
  if (starts_with_hex_marker(text)) {
    base = 16;
    text.remove_prefix(2);
  }
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, *value, base);
  return error == std::errc() && stop == end;
}

template <typename Float>
bool read_float(std::string_view text, Float *value) {
  // Leading white space and a sign are taken as a C reader takes them; the
  // digits themselves are read without regard to the locale.
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::chars_format format = std::chars_format::general;
  if (starts_with_hex_marker(text)) {
    format = std::chars_format::hex;
    text.remove_prefix(2);
  }
  // A second sign is not part of a number.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  const char *end = text.data() + text.size();
  Float read{};
  auto [stop, error] = std::from_chars(text.data(), end, read, format);
  if (error != std::errc() || stop != end) return false;
  *value = negative ? -read : read;
  return true;
}

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" {

QUORVEL_API int quorvel_element_text_int(QuorvelElement *element, int default_value) {
  std::string_view text = skip_leading_blanks(quorvel_element_text(element));
  if (text.empty()) return default_value;
  bool negative = text.front() == '-';
  if (negative) {
    text.remove_prefix(1);
    if (text.empty() || is_blank(text.front())) return default_value;
  }
  uint64_t value = 0;
  if (!read_unsigned(text, &value)) return default_value;
  // The 64-bit value is cut to 32 bits, then negated for a leading '-'.
  auto low = static_cast<uint32_t>(value);
  if (negative) low = 0u - low;
  return static_cast<int32_t>(low);
}

QUORVEL_API unsigned quorvel_element_text_uint(QuorvelElement *element, unsigned default_value) {
  std::string_view text = skip_leading_blanks(quorvel_element_text(element));
  uint64_t value = 0;
  if (text.empty() || !read_unsigned(text, &value)) return default_value;
  return static_cast<unsigned>(static_cast<uint32_t>(value));
}

QUORVEL_API double quorvel_element_text_double(QuorvelElement *element, double default_value) {
  double value = 0;
  return read_float(quorvel_element_text(element), &value) ? value : default_value;
}

QUORVEL_API float quorvel_element_text_float(QuorvelElement *element, float default_value) {
  float value = 0;
  return read_float(quorvel_element_text(element), &value) ? value : default_value;
}

QUORVEL_API int quorvel_element_text_bool(QuorvelElement *element) {
  std::string_view text = trim_blanks(quorvel_element_text(element));
  if (text.empty()) return 0;
  for (std::string_view no : {"0", "no", "off", "false"}) {
    if (equals_ignoring_case(text, no)) return 0;
  }
  return 1;
}

}  // extern "C"
