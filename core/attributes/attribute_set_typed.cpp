// Typed attribute setters. Numbers are written with std::to_chars, so the
// text never depends on the process locale.
#include <charconv>

#include "quorvel.h"

namespace {

constexpr size_t kNumberTextSize = 64;

// Sets the attribute to the text std::to_chars wrote from `text` on; the
// buffer keeps one byte behind the conversion's room for the NUL.
QuorvelStatus set_text(QuorvelElement *element, const char *name, const char *text, std::to_chars_result written) {
  if (written.ec != std::errc()) return QUORVEL_ERROR_INVALID;
  *written.ptr = '\0';
  return quorvel_element_set_attribute(element, name, text);
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_set_attribute_int(QuorvelElement *element, const char *name, int value) {
  char text[kNumberTextSize];
  return set_text(element, name, text, std::to_chars(text, text + kNumberTextSize - 1, value));
}

QUORVEL_API QuorvelStatus quorvel_element_set_attribute_uint(QuorvelElement *element, const char *name,
                                                             unsigned value) {
  char text[kNumberTextSize];
  return set_text(element, name, text, std::to_chars(text, text + kNumberTextSize - 1, value));
}

// Seventeen significant digits in the shortest of fixed and exponent form:
// every double reads back exactly.
QUORVEL_API QuorvelStatus quorvel_element_set_attribute_double(QuorvelElement *element, const char *name,
                                                               double value) {
  char text[kNumberTextSize];
  return set_text(element, name, text,
                  std::to_chars(text, text + kNumberTextSize - 1, value, std::chars_format::general, 17));
}

// Six significant digits, as a float usually means fewer than double.
QUORVEL_API QuorvelStatus quorvel_element_set_attribute_float(QuorvelElement *element, const char *name,
                                                              float value) {
  char text[kNumberTextSize];
  return set_text(element, name, text,
                  std::to_chars(text, text + kNumberTextSize - 1, static_cast<double>(value),
                                std::chars_format::general, 6));
}

QUORVEL_API QuorvelStatus quorvel_element_set_attribute_bool(QuorvelElement *element, const char *name, int flag) {
  return quorvel_element_set_attribute(element, name, flag ? "true" : "false");
}

}  // extern "C"
