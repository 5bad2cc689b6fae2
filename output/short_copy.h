// Copies of a few bytes (names, markup, short runs of text) without a
// library call: up to 16 bytes as two overlapping loads and stores, which
// read and write nothing outside the source and target runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies `count` bytes from `bytes` to `p` and returns the end of the copy.
// The runs must not overlap; `bytes` may be NULL when count is 0.
inline char *copy_bytes(char *p, const char *bytes, size_t count) {
  if (count >= 8 && count <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, bytes, 8);
    std::memcpy(&tail, bytes + count - 8, 8);
    std::memcpy(p, &head, 8);
    std::memcpy(p + count - 8, &tail, 8);
  } else if (count >= 4 && count < 8) {
    uint32_t head, tail;
    std::memcpy(&head, bytes, 4);
    std::memcpy(&tail, bytes + count - 4, 4);
    std::memcpy(p, &head, 4);
    std::memcpy(p + count - 4, &tail, 4);
  } else if (count > 0 && count < 4) {
    p[0] = bytes[0];
    p[count / 2] = bytes[count / 2];
    p[count - 1] = bytes[count - 1];
  } else if (count > 16) {
    std::memcpy(p, bytes, count);
  }
  return p + count;
}
