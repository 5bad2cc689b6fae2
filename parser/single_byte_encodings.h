// The single-byte encodings beyond ISO-8859-1 and US-ASCII an output may
// be written in: ISO-8859-2 to -16, windows-1250 to -1258, KOI8-R/U,
// IBM437, IBM850 and Mac Roman.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// The code points of bytes 0x80 to 0xFF (0 where a byte has none) of the
// encoding the label names (case-insensitive); NULL for another label.
const uint16_t *single_byte_encoding_high(std::string_view label);

// The byte for the code point in the encoding of `high`; -1 when it has none.
int single_byte_encoding_byte(const uint16_t *high, uint32_t code_point);

}  // namespace qv
