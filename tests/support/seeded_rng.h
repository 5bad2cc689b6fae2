// A small seeded generator (splitmix64) for tests that generate input: the
// same seed gives the same documents on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv_test {

struct Rng {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
  template <class T, size_t N>
  const T &pick(const T (&items)[N]) {
    return items[below(N)];
  }
};

}  // namespace qv_test
