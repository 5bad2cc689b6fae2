// End-of-line handling (XML 1.0 §2.11): each CR LF pair and each CR not
// followed by LF reads as a single line feed.
#pragma once

#include <cstddef>

// Rewrites the length bytes at text in place; returns the new length.
inline size_t collapse_line_ends(char *text, size_t length) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < length && text[i + 1] == '\n') ++i;
      c = '\n';
    }
    text[n++] = c;
  }
  return n;
}
