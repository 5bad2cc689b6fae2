// A growable heap text for the names and types the parser packs into nodes.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/memory/alloc.h"

class PackedText {
 public:
  PackedText() = default;
  PackedText(const PackedText &) = delete;
  PackedText &operator=(const PackedText &) = delete;
  ~PackedText() { qv::rt_free(bytes_); }

  // Appends; false (and the text marked failed) when memory runs out.
  bool append(const char *bytes, size_t length) {
    if (failed_) return false;
    if (length_ + length + 1 > capacity_) {
      size_t capacity = capacity_ ? capacity_ : 32;
      while (capacity < length_ + length + 1) capacity *= 2;
      auto *grown = static_cast<char *>(qv::rt_realloc(bytes_, capacity));
      if (!grown) {
        failed_ = true;
        return false;
      }
      bytes_ = grown;
      capacity_ = capacity;
    }
    if (length) std::memcpy(bytes_ + length_, bytes, length);
    length_ += length;
    bytes_[length_] = '\0';
    return true;
  }
  bool append(char byte) { return append(&byte, 1); }
  bool append(const char *text) { return append(text, std::strlen(text)); }

  // Marks the text failed, as running out of memory does.
  void fail() { failed_ = true; }

  size_t size() const { return length_; }
  bool failed() const { return failed_; }
  const char *data() const { return bytes_ ? bytes_ : ""; }
  // Hands the NUL-terminated text over; an empty text gives an empty heap
  // string, a failed one NULL.
  char *release() {
    if (failed_) return nullptr;
    if (!bytes_ && !append("", 0)) return nullptr;
    char *text = bytes_;
    bytes_ = nullptr;
    length_ = capacity_ = 0;
    return text;
  }

 private:
  char *bytes_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};
