// The text of an expression or a query is a sequence of XML characters
// (the Char production of XPath 3.1 and XQuery 3.1, A.2): bytes that are
// not UTF-8, and characters XML does not allow (C0 controls other than
// tab, LF and CR, surrogates, U+FFFE, U+FFFF), are a static error
// XPST0003 before any token is read, wherever they stand, a string
// literal or a comment included.
#pragma once

#include <cstddef>

struct XPathSourceCharError {
  size_t offset;  // of the first byte that is not part of an XML character
  unsigned char byte;
  int line;  // counted as the lexer counts them: lines from 1, columns in bytes from 1
  int column;
};

// True when [text, text + length) holds only XML characters; otherwise
// fills `error` (when not NULL) and returns false.
bool xpath_source_chars_ok(const char *text, size_t length, XPathSourceCharError *error);

// Writes the message for `error` into `out` ("XPST0003: byte 4 (0xFF) at
// line 1, column 5 is not part of an XML character ...").
void xpath_source_char_message(const XPathSourceCharError &error, char *out, size_t out_size);
