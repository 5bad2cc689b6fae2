// Decoders from the encodings the parsers read to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parser/encoding_labels.h"

namespace qv {

// UTF-16 code units (no byte-order mark) to UTF-8; dst holds 3 * len / 2
// bytes. False at an unpaired surrogate or an odd last byte, with
// *error_offset the byte offset of the bad unit in src.
bool decode_utf16(const char *src, size_t len, bool little, char *dst, size_t *written, size_t *error_offset);

// ISO-8859-1 or windows-1252 bytes to UTF-8; dst holds 3 * len bytes. False
// at a byte the encoding leaves undefined, with its offset.
bool decode_single_byte(const char *src, size_t len, EncodingKind kind, char *dst, size_t *written,
                        size_t *error_offset);

// The character of a windows-1252 byte from 0x80 to 0x9F; 0 for the five
// bytes the encoding leaves undefined.
uint32_t windows_1252_high(unsigned char byte);

// Offset of the first byte from 0x80, or len when every byte is ASCII.
size_t first_non_ascii(const char *src, size_t len);

}  // namespace qv
