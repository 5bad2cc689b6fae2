// The bytes handed to a parse entry point, made UTF-8: the encoding is
// recognised from the byte-order mark, the first bytes and the XML
// declaration, and text in another encoding the library reads is converted.
#pragma once

#include <cstddef>
#include <string_view>

#include "parser/encoding_labels.h"

namespace qv {

// The UTF-8 text to parse: the input itself, or a converted copy it owns.
class Utf8Input {
 public:
  Utf8Input() = default;
  Utf8Input(const Utf8Input &) = delete;
  Utf8Input &operator=(const Utf8Input &) = delete;
  ~Utf8Input();

  const char *text() const { return text_; }
  size_t length() const { return length_; }
  // True when the text is a converted copy, not the input.
  bool converted() const { return owned_ != nullptr; }
  // Name of the encoding the input was read in, when not UTF-8; NULL for UTF-8.
  const char *label() const { return label_; }
  // The encoding the input was read in (kUtf16LE/BE for UTF-16, kUtf8 when
  // the input is UTF-8 as it stands).
  EncodingKind kind() const { return kind_; }
  // The encoding name as the declaration writes it (empty without one);
  // it points into the input.
  std::string_view declared() const { return declared_; }

 private:
  friend int make_utf8_input(const char *, size_t, Utf8Input *);
  friend int make_utf8_input_from_utf16(const char *, size_t, bool, bool, Utf8Input *);
  const char *text_ = nullptr;
  size_t length_ = 0;
  char *owned_ = nullptr;
  const char *label_ = nullptr;
  EncodingKind kind_ = EncodingKind::kUtf8;
  std::string_view declared_;
};

// True when the input is UTF-16 (by its byte-order mark or its first
// bytes), with the byte order in *little and whether a mark leads it.
bool input_is_utf16(const char *text, size_t len, bool *little, bool *marked);

// QUORVEL_OK with *out holding UTF-8 text (NUL-terminated when converted);
// otherwise QUORVEL_ERROR_PARSE (an encoding the library cannot read, a
// declaration contradicting the byte-order mark, bytes not legal in the
// encoding) or QUORVEL_ERROR_MEMORY, with the thread's last error set.
int make_utf8_input(const char *text, size_t len, Utf8Input *out);
// As make_utf8_input for input already recognised as UTF-16 (input_is_utf16
// over these bytes or more of the same input): a reader that decides on
// more bytes than it converts first keeps that decision, so that every
// reader gives the same verdict on the same input.
int make_utf8_input_from_utf16(const char *text, size_t len, bool little, bool marked, Utf8Input *out);

}  // namespace qv
