// Reading numbers from text without the process locale.
#include <charconv>
#include <cmath>
#include <limits>

#include "xpath/number_text.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool starts_hex(std::string_view t) { return t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

}  // namespace

double xpath_read_double(std::string_view text, size_t *consumed) {
  *consumed = 0;
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::string_view body = text.substr(at);
  double value = 0;
  std::from_chars_result r{};
  if (starts_hex(body)) {
    r = std::from_chars(body.data() + 2, body.data() + body.size(), value, std::chars_format::hex);
    // "0x" without digits reads as the number 0 followed by "x".
    if (r.ec == std::errc::invalid_argument) {
      *consumed = at + 1;
      return negative ? -0.0 : 0.0;
    }
  } else {
    r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  }
  if (r.ec == std::errc::invalid_argument) return std::numeric_limits<double>::quiet_NaN();
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow gives an infinity and underflow zero, as strtod does: a
    // positive exponent, or without one a non-zero digit before the point,
    // means the number was too large.
    bool big = false;
    for (const char *p = body.data(); p < r.ptr; ++p) {
      if (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P') {
        big = p + 1 < r.ptr && p[1] != '-';
        break;
      }
      if (*p == '.') break;
      if (*p >= '1' && *p <= '9') big = true;
    }
    value = big ? std::numeric_limits<double>::infinity() : 0.0;
  }
  *consumed = static_cast<size_t>(r.ptr - text.data());
  return negative ? -value : value;
}

double xpath_text_to_number(std::string_view text, bool trailing_space) {
  size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  size_t used = 0;
  double value = xpath_read_double(text.substr(at), &used);
  if (used == 0) return std::numeric_limits<double>::quiet_NaN();
  at += used;
  if (trailing_space)
    while (at < text.size() && is_space(text[at])) ++at;
  return at == text.size() ? value : std::numeric_limits<double>::quiet_NaN();
}
