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

}  // namespace qv
