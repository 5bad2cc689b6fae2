// Test helper: allocation hooks that keep the size of each block in front
// of it, so that a test can read how many bytes the library holds through
// its hooks now and at most since the last reset (the calling thread's
// counts).
#pragma once

#include <cstddef>

namespace qvtest {

// RAII: installs the measuring hooks with both counts at zero, and removes
// them again.
class ScopedMeasuringHooks {
 public:
  ScopedMeasuringHooks();
  ~ScopedMeasuringHooks();
  ScopedMeasuringHooks(const ScopedMeasuringHooks &) = delete;
  ScopedMeasuringHooks &operator=(const ScopedMeasuringHooks &) = delete;
  static size_t live();
  static size_t peak();
};

}  // namespace qvtest
