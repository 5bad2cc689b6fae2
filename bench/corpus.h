// Loading the shared benchmark corpus and measuring the peak memory of one
// run of a function in a child process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace qvbench {

inline std::string load_corpus(const char *name) {
  std::string path = std::string(QUORVEL_CORPUS_DIR) + "/" + name;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string data;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  std::fclose(f);
  return data;
}

// Counting allocator for peak-memory figures: every library under test is
// given these functions through its own allocator hooks, so the figure is
// the peak of live bytes it requested during one parse.
struct MemoryMeter {
  static inline size_t live = 0;
  static inline size_t peak = 0;
  static void reset() { live = peak = 0; }
  static void *alloc(size_t size) {
    auto *block = static_cast<size_t *>(std::malloc(size + 16));
    if (!block) return nullptr;
    *block = size;
    live += size;
    if (live > peak) peak = live;
    return block + 2;
  }
  static void release(void *p) {
    if (!p) return;
    auto *block = static_cast<size_t *>(p) - 2;
    live -= *block;
    std::free(block);
  }
  static void *resize(void *p, size_t size) {
    if (!p) return alloc(size);
    void *q = alloc(size);
    if (!q) return nullptr;
    size_t old = *(static_cast<size_t *>(p) - 2);
    std::memcpy(q, p, old < size ? old : size);
    release(p);
    return q;
  }
  static char *duplicate(const char *text) {
    size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(alloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
  }
};

}  // namespace qvbench
