// The encodings the parsers read, by their names (case-insensitive).
#pragma once

#include <string_view>

namespace qv {

enum class EncodingKind { kUnknown, kUtf8, kUtf16, kUtf16LE, kUtf16BE, kLatin1, kAscii, kWindows1252 };

// The encoding a declaration's name stands for; kUnknown when the library
// cannot read it.
EncodingKind encoding_by_name(std::string_view name);

}  // namespace qv
