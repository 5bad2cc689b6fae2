// Attribute values of a type other than CDATA (XML 1.0 §3.3.3): after the
// normalization every value gets, leading and trailing spaces go and each
// run of spaces becomes one.
#pragma once

#include <cstddef>

// The length of the value with its spaces collapsed so, written to `out`
// unless it is NULL. `out` may be `text` itself (nothing is written ahead
// of what is read).
inline size_t collapse_value_spaces(const char *text, size_t length, char *out) {
  size_t n = 0;
  bool gap = false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == ' ') {
      gap = n > 0;
      continue;
    }
    if (gap && out) out[n] = ' ';
    n += gap;
    gap = false;
    if (out) out[n] = text[i];
    ++n;
  }
  return n;
}
