// Growable text buffer of the XQuery front end and its rewrites.
//
// Allocated on the first append with 64 bytes, doubling until the text
// fits, NUL-terminated after every append. When it cannot grow, the buffer
// is marked failed and keeps nothing more: a text with bytes missing could
// still parse as some other expression, so every user fails on `failed`.
#pragma once

#include <cstddef>
#include <string_view>

struct XqBuffer {
  char *bytes = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool failed = false;

  XqBuffer() = default;
  XqBuffer(const XqBuffer &) = delete;
  XqBuffer &operator=(const XqBuffer &) = delete;
  ~XqBuffer();

  std::string_view view() const { return {bytes ? bytes : "", length}; }
  // Hands the text over to the caller (NULL when nothing was written).
  char *take();
};

void buf_put(XqBuffer &buffer, const char *bytes, size_t length);
inline void buf_put(XqBuffer &buffer, const char *start, const char *end) {
  buf_put(buffer, start, static_cast<size_t>(end - start));
}
void buf_str(XqBuffer &buffer, std::string_view text);
void buf_byte(XqBuffer &buffer, char byte);
// Removes the last bytes down to `length`.
void buf_truncate(XqBuffer &buffer, size_t length);
// Appends the other buffer's text and carries over its failure.
void buf_append_buffer(XqBuffer &buffer, const XqBuffer &other);
