// Line ends of the text the tokenizer reports: the input's CR LF and CR
// reach the handlers as LF (XML 1.0, section 2.11).
#include <cstring>

#include "parser/stream/sax_parser.h"

size_t sxs_normalize_line_ends(char *text, size_t length) {
  char *cr = static_cast<char *>(std::memchr(text, '\r', length));
  if (!cr) return length;
  size_t out = static_cast<size_t>(cr - text);
  for (size_t i = out; i < length; ++i) {
    if (text[i] != '\r') {
      text[out++] = text[i];
      continue;
    }
    text[out++] = '\n';
    if (i + 1 < length && text[i + 1] == '\n') ++i;
  }
  return out;
}
