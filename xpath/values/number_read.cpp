// Reading numbers from text without the process locale.
#include <charconv>
#include <cmath>
#include <limits>

#include "xpath/values/number_text.h"

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool starts_hex(std::string_view t) { return t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

bool is_digit_of(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Whether a number std::from_chars found out of range is too large for a
// double rather than too small: the power of its first significant digit,
// from its place around the point and the exponent, is positive. `number`
// holds the digits and exponent without sign or "0x"; with `hex` the
// digits are hexadecimal and the exponent ('p') binary.
bool too_large(std::string_view number, bool hex) {
  const long digit_bits = hex ? 4 : 1;
  long lead = 0;  // the first significant digit's place: 1 for units, 0 for tenths, ...
  bool after_point = false;
  bool significant = false;
  size_t at = 0;
  for (; at < number.size(); ++at) {
    char c = number[at];
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (!is_digit_of(c, hex)) break;
    significant = significant || c != '0';
    if (significant && !after_point) ++lead;
    if (!significant && after_point) --lead;
  }
  long exponent = 0;
  if (at < number.size()) {
    bool negative = false;
    if (++at < number.size() && (number[at] == '+' || number[at] == '-')) negative = number[at++] == '-';
    for (; at < number.size() && number[at] >= '0' && number[at] <= '9'; ++at)
      if (exponent < 1000000) exponent = exponent * 10 + (number[at] - '0');
    if (negative) exponent = -exponent;
  }
  return lead * digit_bits + exponent > 0;
}

}  // namespace

double xpath_read_double(std::string_view text, size_t *consumed) {
  *consumed = 0;
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::string_view body = text.substr(at);
  // One sign only: std::from_chars would take a second '-' itself.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) return std::numeric_limits<double>::quiet_NaN();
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
    // Overflow gives an infinity and underflow zero, as strtod does.
    bool hex = starts_hex(body);
    size_t skip = hex ? 2 : 0;
    bool big = too_large(body.substr(skip, static_cast<size_t>(r.ptr - body.data()) - skip), hex);
    value = big ? std::numeric_limits<double>::infinity() : 0.0;
  }
  *consumed = static_cast<size_t>(r.ptr - text.data());
  return negative ? -value : value;
}

double xpath_text_to_number(std::string_view text, bool trailing_space) {
  // An XPath Number between optional XML white space: an optional '-',
  // digits with an optional fraction (or a fraction alone), and, as other
  // XPath 1.0 engines read it, an optional exponent ('e' or 'E', an
  // optional sign, digits). Anything else is NaN: "+1", "0x10", "inf".
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  auto digits_from = [&](size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at;
  };
  size_t at = 0;
  while (at < text.size() && is_xml_space(text[at])) ++at;
  size_t start = at;
  if (at < text.size() && text[at] == '-') ++at;
  size_t integer_end = digits_from(at);
  bool has_digits = integer_end > at;
  at = integer_end;
  if (at < text.size() && text[at] == '.') {
    size_t fraction_end = digits_from(at + 1);
    has_digits = has_digits || fraction_end > at + 1;
    at = fraction_end;
  }
  if (!has_digits) return nan;
  size_t number_end = at;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t sign = at + 1;
    if (sign < text.size() && (text[sign] == '+' || text[sign] == '-')) ++sign;
    at = digits_from(sign);
    // An exponent without digits counts as zero.
    if (at > sign) number_end = at;
  }
  size_t end = at;
  if (trailing_space)
    while (end < text.size() && is_xml_space(text[end])) ++end;
  if (end != text.size()) return nan;
  // The text now holds a form std::from_chars reads, correctly rounded.
  std::string_view number = text.substr(start, number_end - start);
  bool negative = number[0] == '-';
  if (negative) number.remove_prefix(1);
  double value = 0;
  std::from_chars_result r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large gives an infinity, too small zero.
    bool big = too_large(number, false);
    value = big ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

double xpath_typed_number_text(std::string_view text) {
  while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_xml_space(text.back())) text.remove_suffix(1);
  if (text == "INF" || text == "+INF") return std::numeric_limits<double>::infinity();
  if (text == "-INF") return -std::numeric_limits<double>::infinity();
  if (!text.empty() && text[0] == '+' && text.size() > 1 && text[1] != '-') text.remove_prefix(1);
  return xpath_text_to_number(text, true);
}
