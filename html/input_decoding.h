// The HTML parser's input made UTF-8: the bytes are decoded from the
// encoding found for them (see encoding_sniff.h) the way the Encoding
// standard decodes, replacing every malformed sequence by U+FFFD.
#pragma once

#include <cstddef>

#include "html/encoding_sniff.h"

// The UTF-8 text to parse: the input itself (without its byte-order mark)
// when it is well-formed UTF-8 already, else a decoded copy it owns.
class HtmlUtf8Input {
 public:
  HtmlUtf8Input() = default;
  HtmlUtf8Input(const HtmlUtf8Input &) = delete;
  HtmlUtf8Input &operator=(const HtmlUtf8Input &) = delete;
  ~HtmlUtf8Input();

  // Finds the encoding of the bytes and decodes them; false when memory
  // runs out. A given encoding (the transport layer's) yields only to a
  // byte-order mark; without one the bytes are sniffed.
  bool read(const char *bytes, size_t length, const HtmlEncoding *given = nullptr);

  const char *text() const { return text_; }
  size_t length() const { return length_; }
  HtmlEncoding encoding() const { return encoding_; }

 private:
  const char *text_ = nullptr;
  size_t length_ = 0;
  char *owned_ = nullptr;
  HtmlEncoding encoding_ = HtmlEncoding::kUtf8;
};

// Decodes length bytes in the encoding to UTF-8 into dst and returns the
// number of bytes written; with dst NULL only counts them. *replaced, when
// given, tells whether a malformed sequence was replaced.
size_t h_decode_to_utf8(const char *bytes, size_t length, HtmlEncoding encoding, char *dst, bool *replaced);
