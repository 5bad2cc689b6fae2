// Typed attribute getters. Numbers are read with std::from_chars, so the
// result never depends on the process locale.
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "core/records/attribute.h"
#include "quorvel.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

bool only_white_space(std::string_view text) { return text.find_first_not_of(kWhiteSpace) == std::string_view::npos; }

// A number text: leading white space skipped and one optional sign split
// off. Blank when nothing but white space was there; not valid for a second
// sign, which from_chars would otherwise take.
struct NumberText {
  std::string_view digits;
  bool negative = false;
  bool blank = false;
  bool valid = true;
};

NumberText split_number(std::string_view text) {
  NumberText number;
  size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) {
    number.blank = true;
    return number;
  }
  number.digits = text.substr(first);
  if (number.digits.front() == '+' || number.digits.front() == '-') {
    number.negative = number.digits.front() == '-';
    number.digits.remove_prefix(1);
  }
  number.valid = number.digits.empty() || (number.digits.front() != '+' && number.digits.front() != '-');
  return number;
}

// Converts the digits with from_chars; only white space may follow.
template <typename Value, typename... Base>
bool convert(std::string_view digits, Value *value, Base... base) {
  const char *last = digits.data() + digits.size();
  auto [end, error] = std::from_chars(digits.data(), last, *value, base...);
  return error == std::errc() && end != digits.data() && only_white_space(std::string_view(end, last - end));
}

// Reads a base-10 integer after leading white space, with only white space
// behind it. A text of nothing but white space reads as 0. False for
// anything else, and for a number beyond 64 bits.
template <typename Wide>
bool read_integer(std::string_view text, Wide *out) {
  NumberText number = split_number(text);
  if (number.blank) {
    *out = 0;
    return true;
  }
  if (!number.valid || (number.negative && !std::is_signed_v<Wide>)) return false;
  // The magnitude is read unsigned, so that the most negative value fits.
  uint64_t magnitude = 0;
  if (!convert(number.digits, &magnitude, 10)) return false;
  if constexpr (std::is_signed_v<Wide>) {
    if (magnitude > (number.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1)) return false;
    *out = number.negative ? static_cast<Wide>(0 - magnitude) : static_cast<Wide>(magnitude);
  } else {
    *out = magnitude;
  }
  return true;
}

// As read_integer for floating-point numbers, including hexadecimal
// significands ("0x1p3"), infinities and NaN.
template <typename Real>
bool read_real(std::string_view text, Real *out) {
  NumberText number = split_number(text);
  if (number.blank) {
    *out = 0;
    return true;
  }
  if (!number.valid) return false;
  auto format = std::chars_format::general;
  std::string_view digits = number.digits;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    format = std::chars_format::hex;
    digits.remove_prefix(2);
  }
  Real value = 0;
  if (!convert(digits, &value, format)) return false;
  *out = number.negative ? -value : value;
  return true;
}

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The value of the attribute, or an empty view when it is absent or empty.
std::string_view present_value(QuorvelElement *element, const char *name) {
  const char *value = quorvel_element_attribute(element, name);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

extern "C" {

QUORVEL_API const char *quorvel_element_attribute_string(QuorvelElement *element, const char *name,
                                                         const char *default_value) {
  const char *value = quorvel_element_attribute(element, name);
  return value ? value : default_value;
}

QUORVEL_API int quorvel_element_attribute_int(QuorvelElement *element, const char *name, int default_value) {
  std::string_view text = present_value(element, name);
  int64_t value = 0;
  if (text.empty() || !read_integer(text, &value)) return default_value;
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

QUORVEL_API unsigned quorvel_element_attribute_uint(QuorvelElement *element, const char *name,
                                                   unsigned default_value) {
  std::string_view text = present_value(element, name);
  uint64_t value = 0;
  if (text.empty() || !read_integer(text, &value)) return default_value;
  return static_cast<unsigned>(static_cast<uint32_t>(value));
}

QUORVEL_API double quorvel_element_attribute_double(QuorvelElement *element, const char *name,
                                                    double default_value) {
  std::string_view text = present_value(element, name);
  double value = 0;
  return !text.empty() && read_real(text, &value) ? value : default_value;
}

QUORVEL_API float quorvel_element_attribute_float(QuorvelElement *element, const char *name,
                                                  float default_value) {
  std::string_view text = present_value(element, name);
  float value = 0;
  return !text.empty() && read_real(text, &value) ? value : default_value;
}

QUORVEL_API int quorvel_element_attribute_bool(QuorvelElement *element, const char *name, int default_value) {
  std::string_view text = present_value(element, name);
  if (text == "1" || equals_ignoring_case(text, "true") || equals_ignoring_case(text, "yes") ||
      equals_ignoring_case(text, "on"))
    return 1;
  if (text == "0" || equals_ignoring_case(text, "false") || equals_ignoring_case(text, "no") ||
      equals_ignoring_case(text, "off"))
    return 0;
  return default_value;
}

}  // extern "C"
