// Which encoding an HTML byte stream is in, found the way a browser finds it
// without transport-layer information: a byte-order mark, else the prescan
// of the first 1024 bytes for a <meta> naming the charset, else the bytes
// themselves (UTF-8 when they are well-formed UTF-8, windows-1252 if not).
#pragma once

#include <cstddef>
#include <string_view>

// The encodings the HTML parser decodes.
enum class HtmlEncoding { kUtf8, kUtf16LE, kUtf16BE, kWindows1252 };

// The encoding a WHATWG Encoding label stands for (surrounding ASCII
// whitespace ignored, letters in any case); false for a label of an
// encoding this parser cannot decode.
bool h_encoding_for_label(std::string_view label, HtmlEncoding *out);

// Length of the byte-order mark leading the bytes (0 without one), with
// the encoding it names in *out.
size_t h_byte_order_mark(const char *bytes, size_t length, HtmlEncoding *out);

// The prescan of the HTML standard over the first 1024 bytes: true with the
// encoding of the first <meta charset> or <meta http-equiv=content-type
// content="...charset=..."> naming one this parser decodes.
bool h_prescan_encoding(const char *bytes, size_t length, HtmlEncoding *out);
