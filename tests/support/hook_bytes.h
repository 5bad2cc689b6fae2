// Counting allocation hooks for memory tests: the bytes the library asks of
// the hooks, live and at their highest, on the calling thread.
#pragma once

#include <cstddef>

namespace qvtest {

// RAII: installs the counting hooks (each block carries its size in front of
// it) with both counts at zero, and removes them when it ends.
class ScopedHookBytes {
 public:
  ScopedHookBytes();
  ~ScopedHookBytes();
  ScopedHookBytes(const ScopedHookBytes &) = delete;
  ScopedHookBytes &operator=(const ScopedHookBytes &) = delete;

  size_t live() const;
  size_t peak() const;
};

}  // namespace qvtest
