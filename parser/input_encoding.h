// Recognition of the input's encoding and conversion to UTF-8.
#pragma once

#include <cstddef>

namespace qv {

enum class InputEncoding { kUtf8, kUtf16LE, kUtf16BE };

// True when the text can go to the parsers as it is without recognition:
// blanks, then '<' not starting an XML declaration, and no zero byte in the
// first 64 bytes from there.
bool input_fast_path_utf8(const char *text, size_t len);
// Byte-order mark, then the zero-byte heuristic.
InputEncoding detect_input_encoding(const char *text, size_t len, bool *has_mark);
// Converts UTF-16 (little-endian when order is 1) to UTF-8; the result is the
// number of bytes written. A leading mark is skipped; an unpaired surrogate
// or a character that does not fit ends the conversion.
size_t utf16_to_utf8(const char *src, size_t len, char *dst, size_t size, int order);
// True when the text starts with an XML declaration naming ISO-8859-1 under
// one of its accepted labels.
bool declares_latin1(const char *text, size_t len);
// Every byte from 0x80 becomes two UTF-8 bytes; dst holds 2 * len + 1 bytes.
size_t latin1_to_utf8(const char *src, size_t len, char *dst);

}  // namespace qv
