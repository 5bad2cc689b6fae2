// The encodings the parsers read, by their names (case-insensitive).
#pragma once

#include <string_view>

namespace qv {

// Kinds from kSingleByteTable on stand for the tables of
// parser/single_byte_encodings.h: kSingleByteTable + the table's index.
enum class EncodingKind : int {
  kUnknown,
  kUtf8,
  kUtf16,
  kUtf16LE,
  kUtf16BE,
  kLatin1,
  kAscii,
  kWindows1252,
  kSingleByteTable = 16
};

// The table index of a table kind; -1 for the other kinds.
inline int encoding_table_index(EncodingKind kind) {
  const int value = static_cast<int>(kind);
  return value >= static_cast<int>(EncodingKind::kSingleByteTable) ? value - static_cast<int>(EncodingKind::kSingleByteTable)
                                                                    : -1;
}

// Whether the kind reads one byte a character beyond ASCII (US-ASCII aside).
inline bool is_single_byte_kind(EncodingKind kind) {
  return kind == EncodingKind::kLatin1 || kind == EncodingKind::kWindows1252 || encoding_table_index(kind) >= 0;
}

// The encoding a declaration's name stands for; kUnknown when the library
// cannot read it.
EncodingKind encoding_by_name(std::string_view name);

}  // namespace qv
