// Decimal-format number formatting: the formatter behind XPath's and
// XSLT's format-number, and its decimal-format view.
#pragma once

#include <cstddef>
#include <cstdint>

// The separators and special texts a picture is read and written with.
// All four texts are required; separators are whole byte strings.
struct XPathDecimalFormat {
  const char *decimal_separator;
  const char *grouping_separator;
  const char *nan_text;
  const char *infinity_text;
  char zero_digit;
  char minus_sign;
};

// decimal ".", grouping ",", "NaN", "Infinity", '0', '-'.
extern const XPathDecimalFormat quorvel_format_number_default;

// One parsed sub-picture (the part before or after the first ';' outside
// brackets).
struct NumberSubPicture {
  const char *prefix;
  size_t prefix_length;
  const char *suffix;
  size_t suffix_length;
  int32_t min_integer_digits;
  int32_t min_fraction_digits;
  int32_t max_fraction_digits;
  int32_t decimal_seen;
  int32_t grouping_used;
  int32_t group_size;
  int32_t multiplier;  // 1, 100 (percent) or 1000 (per-mille)
};

// Parses [begin, end); either separator may be NULL (never matches).
void parse_one(const char *begin, const char *end, NumberSubPicture *out, const char *decimal_separator,
               const char *grouping_separator);

// Formats value by the picture (NULL or empty: "0") with the format (NULL:
// the default). Any picture is accepted; the result has whatever length
// the value and picture call for. A new text to free with qv::rt_free;
// NULL only when memory runs out.
char *quorvel_format_number_core(const char *picture, const XPathDecimalFormat *format, double value);

// Writes the English words for n (0 to 999; 0 writes nothing) at
// buffer + offset and returns the offset past them. The buffer must hold
// at least 64 bytes past offset.
size_t words999(char *buffer, size_t offset, unsigned n);
