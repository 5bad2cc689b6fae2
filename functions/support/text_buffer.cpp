// Growable byte texts on the runtime allocation layer.
#include "functions/support/text_buffer.h"

#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"

// A failure stays recorded: later appends that fit still go in, but the flag is cleared only by
// taking or freeing the text.
void text_buffer_put(TextBuffer *text, const char *bytes, size_t length) {
  if (text->data == nullptr) {
    text->length = 0;
    text->capacity = 0;
  }
  size_t need = text->length + length + 1;
  if (need < length) {  // size overflow
    text->failed = 1;
    return;
  }
  if (need > text->capacity) {
    size_t capacity = text->capacity < 64 ? 64 : text->capacity;
    // With 60 bytes held and 10 more, need is 71, so 64 doubles to 128.
    while (capacity < need) {
      // Doubling past this point would wrap to 0 and the loop would never end.
      if (capacity > SIZE_MAX / 2) {
        text->failed = 1;
        return;
      }
      capacity *= 2;
    }
    // Kept apart from data so that a failed growth does not lose the old block.
    char *grown = static_cast<char *>(qv::rt_realloc(text->data, capacity));
    if (grown == nullptr) {
      text->failed = 1;
      return;
    }
    text->data = grown;
    text->capacity = capacity;
  }
  if (length != 0) std::memcpy(text->data + text->length, bytes, length);
  text->length += length;
  text->data[text->length] = '\0';
}

char *text_buffer_take(TextBuffer *text) {
  // This append may itself fail, so the flag is read again below.
  if (!text->failed && text->data == nullptr) text_buffer_put(text, "", 0);
  char *out = text->failed ? nullptr : text->data;
  if (out == nullptr) qv::rt_free(text->data);
  *text = TextBuffer{};
  return out;
}

void text_buffer_free(TextBuffer *text) {
  qv::rt_free(text->data);
  *text = TextBuffer{};
}
