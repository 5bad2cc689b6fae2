// The growth of the reader's heap arrays: they double from 8 and never drop
// an entry for lack of a fixed capacity.
#pragma once

#include <cstring>

#include "core/memory/alloc.h"

namespace qv {

template <typename T>
bool sch_append(T *&items, uint64_t &count, const T &value) {
  // Capacity is the next power of two at or above the count (8 at least).
  uint64_t capacity = 8;
  while (capacity < count) capacity *= 2;
  if (items == nullptr || count == capacity) {
    uint64_t grown = items == nullptr ? 8 : capacity * 2;
    if (grown > static_cast<uint64_t>(-1) / 2 / sizeof(T)) return false;
    void *block = rt_realloc(items, static_cast<size_t>(grown * sizeof(T)));
    if (block == nullptr) return false;
    items = static_cast<T *>(block);
  }
  std::memcpy(static_cast<void *>(&items[count]), &value, sizeof(T));
  ++count;
  return true;
}

}  // namespace qv
