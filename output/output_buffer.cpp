// Output buffer: lifetime, growth by doubling, and the append operations.
#include "output/output_buffer.h"

#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/huge_pages.h"
#include "core/memory/pool.h"

namespace {

// A block of a few megabytes is written once from end to end, each of its
// fresh pages faulted in as the text reaches it: huge pages make that a
// fault per 2 MiB.
void grown_to(OutputBuffer *buffer, void *block, size_t size) {
  buffer->data = static_cast<char *>(block);
  buffer->capacity = size;
  if (size >= kOutputBufferHugeSize) qv::advise_huge_pages(block, size);
}

// A large block kept from an earlier text (a string the caller freed, a
// buffer destroyed) that holds at least *size bytes, with the text so far
// moved into it and *size set to its real size; NULL when none is kept.
// Its pages are the process's already: a heap that another library has
// just trimmed would hand out fresh ones, each faulted in as the text
// reaches it.
void *retained_block(OutputBuffer *buffer, size_t *size) {
  if (*size < kOutputBufferRetainedSize) return nullptr;
  size_t real_size = 0;
  void *block = retain_take(*size, &real_size);
  if (!block) return nullptr;
  if (buffer->data) std::memcpy(block, buffer->data, buffer->length + 1);
  qv::rt_free(buffer->data);
  *size = real_size;
  return block;
}

// Moves the text into a block of `size` bytes: a large one kept from an
// earlier text when there is one (its pages are faulted in already), else
// the current block grown. False, the buffer unchanged, without memory.
// Every growth, doubling or hinted, goes through here.
bool grow_block(OutputBuffer *buffer, size_t size) {
  void *block = retained_block(buffer, &size);
  if (!block) block = qv::rt_realloc(buffer->data, size);
  if (!block) return false;
  grown_to(buffer, block, size);
  return true;
}

// Makes room for count + extra bytes behind length, doubling the block from
// its current size (1024 for a buffer without one). A size past the signed
// 64-bit range, or an allocation failure, sets the sticky error and leaves
// the buffer as it was.
bool reserve(OutputBuffer *buffer, size_t count, size_t extra) {
  if (count > SIZE_MAX - extra) {
    buffer->error = 1;
    return false;
  }
  const uint64_t room = count + extra;
  if (buffer->capacity - buffer->length >= room) return true;
  uint64_t size = buffer->capacity ? buffer->capacity : kOutputBufferInitialCapacity;
  while (size - buffer->length < room) {
    if (size > static_cast<uint64_t>(INT64_MAX) / 2) {
      buffer->error = 1;
      return false;
    }
    size *= 2;
  }
  if (!grow_block(buffer, size)) {
    buffer->error = 1;
    return false;
  }
  return true;
}

// Copies count bytes behind the text; the room (with the NUL) is reserved.
void put(OutputBuffer *buffer, const char *bytes, size_t count) {
  std::memcpy(buffer->data + buffer->length, bytes, count);
  buffer->length += count;
  buffer->data[buffer->length] = '\0';
}

// A large text within the headroom a size hint gives (an eighth) keeps
// its block untrimmed: freed, the block is kept whole, and the next text
// of the same document fits in it without faulting in fresh pages.
bool keeps_its_room(const OutputBuffer *buffer) {
  return buffer->capacity >= kOutputBufferRetainedSize &&
         buffer->capacity - buffer->length - 1 <= buffer->length / 8 + 4096;
}

}  // namespace

OutputBuffer *output_buffer_create() {
  auto *buffer = static_cast<OutputBuffer *>(qv::rt_alloc(sizeof(OutputBuffer)));
  if (!buffer) return nullptr;
  *buffer = OutputBuffer{};
  buffer->data = static_cast<char *>(qv::rt_alloc(kOutputBufferInitialCapacity));
  if (!buffer->data) {
    qv::rt_free(buffer);
    return nullptr;
  }
  buffer->data[0] = '\0';
  buffer->capacity = kOutputBufferInitialCapacity;
  return buffer;
}

char *output_buffer_take(OutputBuffer *buffer, size_t *length) {
  if (length) *length = 0;
  if (!buffer) return nullptr;
  char *text = nullptr;
  if (!buffer->error && buffer->data) {
    // The block itself is handed over, trimmed to the text: no copy of a
    // text that may be many megabytes. A trim the allocator refuses leaves
    // the larger block, which serves just as well.
    text = buffer->data;
    if (buffer->capacity > buffer->length + 1 && !keeps_its_room(buffer)) {
      if (void *trimmed = qv::rt_realloc(text, buffer->length + 1)) text = static_cast<char *>(trimmed);
    }
    buffer->data = nullptr;
    if (length) *length = buffer->length;
  }
  output_buffer_destroy(buffer);
  return text;
}

void output_buffer_destroy(OutputBuffer *buffer) {
  if (!buffer) return;
  if (buffer->data && buffer->capacity >= kOutputBufferRetainedSize)
    retain_give(buffer->data, buffer->capacity, nullptr);
  else
    qv::rt_free(buffer->data);
  qv::rt_free(buffer);
}

bool buffer_ensure_capacity(OutputBuffer *buffer, size_t count) {
  return buffer && reserve(buffer, count, 0);
}

void buffer_reserve_hint(OutputBuffer *buffer, size_t size) {
  if (!buffer || size <= buffer->capacity || size > static_cast<uint64_t>(INT64_MAX)) return;
  grow_block(buffer, size);
}

void buffer_append(OutputBuffer *buffer, const char *text) {
  if (!buffer || !text) return;
  size_t count = std::strlen(text);
  if (reserve(buffer, count, 1)) put(buffer, text, count);
}

void buffer_append_len(OutputBuffer *buffer, const char *bytes, size_t count) {
  if (!buffer || !bytes || count == 0 || !reserve(buffer, count, 1)) return;
  put(buffer, bytes, count);
  buffer->last_was_newline = bytes[count - 1] == '\n';
}

void buffer_append_char(OutputBuffer *buffer, char c) {
  if (!buffer || !reserve(buffer, 1, 1)) return;
  put(buffer, &c, 1);
  buffer->last_was_newline = c == '\n';
}

void buffer_append_indent(OutputBuffer *buffer) {
  if (!buffer || buffer->indent_width <= 0 || buffer->depth <= 0) return;
  if (buffer->html && !buffer->indent_html) return;
  const char *unit = buffer->indent_string && buffer->indent_string[0] ? buffer->indent_string : nullptr;
  const size_t unit_length = unit ? std::strlen(unit) : static_cast<size_t>(buffer->indent_width);
  const size_t levels = static_cast<size_t>(buffer->depth);
  size_t total = 0;
  if (__builtin_mul_overflow(unit_length, levels, &total)) {
    buffer->error = 1;
    return;
  }
  if (!reserve(buffer, total, 1)) return;
  if (unit) {
    for (size_t i = 0; i < levels; ++i) put(buffer, unit, unit_length);
  } else {
    std::memset(buffer->data + buffer->length, ' ', total);
    buffer->length += total;
    buffer->data[buffer->length] = '\0';
  }
}

void buffer_append_newline(OutputBuffer *buffer) {
  if (!buffer || buffer->indent_width <= 0) return;
  if (buffer->collapse_newlines && buffer->last_was_newline) return;
  buffer_append_char(buffer, '\n');
}
