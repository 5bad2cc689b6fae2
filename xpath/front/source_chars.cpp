/*
 * Reports the first byte of an expression that is not part of an XML character, with its line and
 * column, and words the XPST0003 message for it.
 */
#include "xpath/front/source_chars.h"

#include <cstdio>

#include "parser/wf/wf_chars.h"

bool xpath_source_chars_ok(const char *text, size_t length, XPathSourceCharError *error) {
  const size_t at = qv::wf_first_illegal_char(text, length);
  if (at >= length) return true;
  if (error != nullptr) {
    int line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    *error = {at, static_cast<unsigned char>(text[at]), line, column};
  }
  return false;
}

void xpath_source_char_message(const XPathSourceCharError &error, char *out, size_t out_size) {
  std::snprintf(out, out_size,
                "XPST0003: byte %zu (0x%02X) at line %d, column %d is not part of an XML character "
                "(the expression must be UTF-8 text of XML characters)",
                error.offset, static_cast<unsigned>(error.byte), error.line, error.column);
}
