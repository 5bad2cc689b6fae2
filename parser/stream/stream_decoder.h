// Input in pieces made UTF-8: the encoding is recognised from the first
// bytes (byte-order mark, XML declaration) exactly as for a whole input,
// and every later piece is converted as it comes, a character split
// between pieces included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parser/encoding_labels.h"

namespace qv {

class StreamDecoder {
 public:
  StreamDecoder() = default;
  StreamDecoder(const StreamDecoder &) = delete;
  StreamDecoder &operator=(const StreamDecoder &) = delete;
  ~StreamDecoder();

  // Takes the next piece (the last one with `final` set). True when it was
  // read without an error; false once an encoding error is found (then and
  // at every later call), with message(), line() and column() telling it.
  // Either way text() and length() give the UTF-8 text made ready by this
  // call (on an error, the text before it), valid until the next call: the
  // piece itself when it needs no conversion, else the decoder's copy.
  bool feed(const char *data, size_t length, bool final);

  const char *text() const { return text_; }
  size_t length() const { return length_; }
  bool failed() const { return failed_; }
  // The error without the "XML parse error at byte N: " lead of the
  // thread's last error (which also holds it).
  const char *message() const { return message_; }
  int line() const { return line_; }
  int column() const { return column_; }
  // True once the input is known to be UTF-8: later pieces come out as
  // they went in.
  bool passes_through() const { return mode_ == Mode::kUtf8; }
  // The encoding read when it is not UTF-8 ("UTF-16LE", "ISO-8859-1", ...), else NULL.
  const char *label() const { return label_; }

 private:
  enum class Mode : uint8_t { kSniff, kUtf8, kAscii, kSingleByte, kUtf16 };

  bool sniff(const char *data, size_t length, bool final);
  // Learns the encoding from the first bytes and makes the text of those it
  // read; *decided tells how many (all but for UTF-16, whose rest goes to
  // convert).
  bool decide(const char *data, size_t length, size_t *decided);
  bool convert(const char *data, size_t length, bool final);
  bool convert_utf16(const char *data, size_t length, bool final);
  bool reserve_out(size_t size);
  bool append_head(const char *data, size_t length);
  void count(const char *bytes, size_t length, bool utf8);
  bool fail_here(uint64_t offset, const char *format, ...) __attribute__((format(printf, 3, 4)));
  bool fail_from_last_error();
  bool out_of_memory();

  Mode mode_ = Mode::kSniff;
  EncodingKind kind_ = EncodingKind::kUtf8;
  bool little_ = false;
  bool failed_ = false;
  const char *label_ = nullptr;
  const char *text_ = nullptr;
  size_t length_ = 0;
  char *head_ = nullptr;  // bytes held while the encoding is not known yet
  size_t head_length_ = 0;
  size_t head_capacity_ = 0;
  char *out_ = nullptr;   // converted text, and UTF-16 bytes waiting for their unit's end
  size_t out_capacity_ = 0;
  char *work_ = nullptr;
  size_t work_capacity_ = 0;
  unsigned char carry_[4] = {};
  size_t carry_length_ = 0;
  // Where the text read so far ends: bytes of the input, bytes written,
  // and the line and column there (as the whole-input conversion counts).
  uint64_t input_offset_ = 0;
  uint64_t written_ = 0;
  int at_line_ = 1;
  int at_column_ = 1;
  bool after_cr_ = false;
  char declared_[64] = {};  // the encoding name the declaration gives
  char message_[256] = {};
  int line_ = 0;
  int column_ = 0;
};

}  // namespace qv
