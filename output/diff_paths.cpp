// Slash-separated element paths of diff operations, cut at a fixed length.
#include <charconv>
#include <cstring>

#include "output/diff.h"

namespace {

// Text beyond the limit is dropped without an error, and the NUL is written after each append.
// With the limit of 255, a root name of 300 characters leaves the slash and 254 of them.
void append(DiffPath *out, const char *text, size_t length, size_t limit) {
  size_t room = limit > out->length ? limit - out->length : 0;
  if (length > room) length = room;
  std::memcpy(out->text + out->length, text, length);
  out->length += length;
  out->text[out->length] = '\0';
}

void append_cstr(DiffPath *out, const char *text, size_t limit) {
  if (text) append(out, text, std::strlen(text), limit);
}

}  // namespace

void d_root_path(DiffPath *out, const char *name) {
  out->length = 0;
  out->text[0] = '\0';
  append(out, "/", 1, kDiffRootNameMax);
  append_cstr(out, name, kDiffRootNameMax);
}

void d_child_path(DiffPath *out, const DiffPath &parent, const char *name, uint64_t index, bool indexed) {
  // The walk passes its one path buffer as both arguments; the parent's text is then already in
  // place, and memcpy must not be given overlapping ranges.
  if (out != &parent) {
    std::memcpy(out->text, parent.text, parent.length + 1);
    out->length = parent.length;
  }
  append(out, "/", 1, kDiffPathMax);
  append_cstr(out, name, kDiffPathMax);
  if (!indexed) return;
  // A 64-bit index has at most 20 digits, so with both brackets 22 bytes suffice.
  char number[24];
  number[0] = '[';
  char *end = std::to_chars(number + 1, number + sizeof number - 1, index).ptr;
  *end++ = ']';
  append(out, number, static_cast<size_t>(end - number), kDiffPathMax);
}
