// Growable text buffer.
#include "xquery/text_buffer.h"

#include <cstring>

#include "core/memory/alloc.h"

namespace {

constexpr size_t kFirstCapacity = 64;

// Makes room for `needed` bytes plus the terminating NUL, which is why both comparisons demand a
// capacity strictly above `needed`: a first text of 64 bytes gets 128, not 64.
bool reserve(XqBuffer &buffer, size_t needed) {
  if (buffer.failed) return false;
  if (needed < buffer.capacity) return true;
  size_t capacity = buffer.capacity ? buffer.capacity : kFirstCapacity;
  while (capacity <= needed) {
    // Another doubling would wrap around, so the buffer fails instead.
    if (capacity > (static_cast<size_t>(-1) >> 1)) {
      buffer.failed = true;
      return false;
    }
    capacity *= 2;
  }
  // The result goes into its own variable because the old block is still owned by the buffer when
  // growing fails.
  auto *grown = static_cast<char *>(qv::rt_realloc(buffer.bytes, capacity));
  if (!grown) {
    buffer.failed = true;
    return false;
  }
  buffer.bytes = grown;
  buffer.capacity = capacity;
  return true;
}

}  // namespace

XqBuffer::~XqBuffer() { qv::rt_free(bytes); }

char *XqBuffer::take() {
  char *text = bytes;
  bytes = nullptr;
  length = capacity = 0;
  return text;
}

void buf_put(XqBuffer &buffer, const char *bytes, size_t length) {
  if (!reserve(buffer, buffer.length + length)) return;
  // The test lets an unused buffer, whose bytes are null, be appended. A zero-length append still
  // allocates and writes the NUL.
  if (length) std::memcpy(buffer.bytes + buffer.length, bytes, length);
  buffer.length += length;
  buffer.bytes[buffer.length] = '\0';
}

void buf_str(XqBuffer &buffer, std::string_view text) { buf_put(buffer, text.data(), text.size()); }

void buf_byte(XqBuffer &buffer, char byte) { buf_put(buffer, &byte, 1); }

// The early return also covers a buffer that was never allocated. Capacity is kept for reuse.
void buf_truncate(XqBuffer &buffer, size_t length) {
  if (length >= buffer.length) return;
  buffer.length = length;
  buffer.bytes[length] = '\0';
}

void buf_append_buffer(XqBuffer &buffer, const XqBuffer &other) {
  if (other.failed) buffer.failed = true;
  buf_put(buffer, other.bytes, other.length);
}
