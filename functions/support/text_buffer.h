// A growable byte text on the runtime allocation layer, used by the
// regular-expression translator, the replacement writer and the number
// formatters. Appending grows the capacity to 64 bytes and then by doubling
// until the text and its terminating NUL fit; the text is NUL-terminated
// after every successful append. When growing fails the append is dropped
// and `failed` is set, so a caller can tell a short text from a whole one.
#pragma once

#include <cstddef>
#include <string_view>

struct TextBuffer {
  char *data;
  size_t length;
  size_t capacity;
  int failed;
};

// Appends `length` bytes; a NULL data pointer restarts the text at length 0.
void text_buffer_put(TextBuffer *text, const char *bytes, size_t length);
inline void text_buffer_put(TextBuffer *text, std::string_view bytes) {
  text_buffer_put(text, bytes.data(), bytes.size());
}
inline void text_buffer_put_char(TextBuffer *text, char c) { text_buffer_put(text, &c, 1); }
// Hands out the text (an empty heap text when nothing was appended) and
// clears the record; NULL when the text failed or memory runs out, the
// bytes being freed then.
char *text_buffer_take(TextBuffer *text);
// Frees the bytes and clears the record.
void text_buffer_free(TextBuffer *text);
