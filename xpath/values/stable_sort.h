// A stable bottom-up merge sort of trivially copyable records (no
// recursion), for the ordering clauses.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"

// Sorts the items so that `before(a, b)` items come first, keeping equal
// items in their order. False when the work buffer cannot be had (the items
// are then left as they were).
template <typename T, typename Before>
bool xpath_stable_sort(T *items, uint64_t n, Before before) {
  if (n < 2) return true;
  auto *buffer = static_cast<T *>(qv::rt_alloc(n * sizeof(T)));
  if (buffer == nullptr) return false;
  for (uint64_t width = 1; width < n; width *= 2) {
    for (uint64_t lo = 0; lo < n; lo += 2 * width) {
      uint64_t mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
      uint64_t i = lo, j = mid, o = lo;
      while (i < mid && j < hi) buffer[o++] = before(items[j], items[i]) ? items[j++] : items[i++];
      while (i < mid) buffer[o++] = items[i++];
      while (j < hi) buffer[o++] = items[j++];
    }
    std::memcpy(static_cast<void *>(items), buffer, n * sizeof(T));
  }
  qv::rt_free(buffer);
  return true;
}
