// Checks and input decoding shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel.h"

namespace qvfuzz {

// Reports a broken invariant and aborts, so libFuzzer (or the corpus
// replay) stops on the input that found it.
[[noreturn]] void fail(const char *what, std::string_view detail = {});

// The document's text with default options; empty when there is none.
std::string serialize(QuorvelDocument *doc);
// The root element alone, as text; empty for no root.
std::string serialize_root(QuorvelDocument *doc);

// True when a text node holds bytes that the serializer writes back in a
// form that reads differently, by design: a carriage return (written as is,
// read back as a line feed) or an ampersand that begins a reference
// (written unchanged). Round trips are not compared for such documents.
bool has_lossy_text(QuorvelDocument *doc);

// Serializes `doc`, parses that text again with `flags` (it must parse),
// then requires that one more serialize-parse-serialize round gives the
// same text. The first text may differ in form from the settled one: trees
// built by editing calls may hold adjacent or empty texts, and an attribute
// value whose references failed to decode is written with its references
// as they stand, which read back as literal text.
void check_round_trip(QuorvelDocument *doc, unsigned flags);

// The document's copy must serialize like it (the copy has no document
// type, so the root elements are compared).
void check_copy(QuorvelDocument *doc);

// The plain element writer must write what the general one writes, for
// the subtree of every element of the document (or of the one element);
// for a document, the canonical writer likewise, against its general form.
void check_plain_writer(QuorvelDocument *doc);
void check_plain_writer(QuorvelElement *element);

// The fuzz input read front to back; reads past the end give zeros.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Up to n bytes (fewer at the end).
  std::string_view take(size_t n);
  std::string_view rest() { return take(size_ - pos_); }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

// A selector byte, a first text up to the first 0x00 byte and a second
// text up to the next one (the layout of the text-pair targets).
struct TextPair {
  unsigned selector;
  std::string first;
  std::string second;
};
TextPair read_text_pair(const uint8_t *data, size_t size);

}  // namespace qvfuzz
