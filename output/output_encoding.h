// Serialized text (UTF-8) written in a single-byte encoding the caller
// named for the output: ISO-8859-1, windows-1252, US-ASCII or one of
// parser/single_byte_encodings.h.
#pragma once

#include <cstddef>

#include "parser/encoding_labels.h"

namespace qv {

// True when the output can be written in the encoding the label names
// (the serializer's own UTF-8 aside).
bool is_single_byte_output(const char *label, EncodingKind *kind);

// The text in the encoding, a character it lacks written as a character
// reference in text and attribute values. NULL when such a character
// stands where no reference can (a name, comment, processing instruction,
// CDATA section or document type declaration), or memory runs out; else a
// runtime-allocated copy with a NUL after its *out_length bytes.
char *encode_single_byte_output(const char *text, size_t length, EncodingKind kind, size_t *out_length);

}  // namespace qv
