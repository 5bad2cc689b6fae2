// The single-byte encodings read and written beyond ISO-8859-1,
// windows-1252 and US-ASCII: ISO-8859-2 to -16, windows-1250 to -1258,
// KOI8-R/U, IBM437, IBM850 and Mac Roman, by a table each.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// The table's index for the label (case-insensitive); -1 for another label.
int single_byte_encoding_index(std::string_view label);
// The code points of bytes 0x80 to 0xFF (0 where a byte has none) of the
// table `index`; NULL for an index out of range.
const uint16_t *single_byte_encoding_table(int index);
// The encoding's name as documents are given it; NULL out of range.
const char *single_byte_encoding_name(int index);
// single_byte_encoding_table of the label's index.
const uint16_t *single_byte_encoding_high(std::string_view label);

// The byte for the code point in the encoding of `high`; -1 when it has none.
int single_byte_encoding_byte(const uint16_t *high, uint32_t code_point);

}  // namespace qv
