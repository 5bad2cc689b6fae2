// The per-thread cache of middle-sized runtime blocks.
#include "core/memory/block_cache.h"

#include <cstdint>
#include <cstdlib>

#include "core/memory/thread_state.h"

namespace qv {
namespace {

constexpr unsigned kFirstOctave = 10;  // 1 KiB
constexpr unsigned kLastOctave = 17;   // classes up to 224 KiB, then 256 KiB
constexpr unsigned kStepsPerOctave = 4;
constexpr unsigned kClassCount = (kLastOctave - kFirstOctave + 1) * kStepsPerOctave + 1;
constexpr uint16_t kBlocksPerClass = 8;
constexpr size_t kThreadByteLimit = size_t{4} << 20;

constexpr size_t class_bytes(unsigned index) {
  const unsigned octave = kFirstOctave + index / kStepsPerOctave, step = index % kStepsPerOctave;
  return (size_t{1} << octave) / kStepsPerOctave * (kStepsPerOctave + step);
}
constexpr size_t kMinBytes = class_bytes(0);
constexpr size_t kMaxBytes = class_bytes(kClassCount - 1);
static_assert(kMinBytes == 1024 && kMaxBytes == (size_t{256} << 10));

// The smallest class that holds `size` bytes (kMinBytes <= size <= kMaxBytes).
unsigned class_up(size_t size) {
  const unsigned octave = 63u - static_cast<unsigned>(__builtin_clzll(size));
  const size_t quarter = (size_t{1} << octave) / kStepsPerOctave;
  unsigned index = (octave - kFirstOctave) * kStepsPerOctave + static_cast<unsigned>((size - (size_t{1} << octave)) / quarter);
  if (class_bytes(index) < size) ++index;
  return index;
}

// The largest class that `size` bytes hold (size >= kMinBytes).
unsigned class_down(size_t size) {
  if (size >= kMaxBytes) return kClassCount - 1;
  const unsigned octave = 63u - static_cast<unsigned>(__builtin_clzll(size));
  const size_t quarter = (size_t{1} << octave) / kStepsPerOctave;
  return (octave - kFirstOctave) * kStepsPerOctave + static_cast<unsigned>((size - (size_t{1} << octave)) / quarter);
}

// Each class's blocks are linked through their first word. Plain data;
// its release is arranged for thread exit with the first block kept.
struct ThreadBlockCache {
  void *heads[kClassCount];
  uint16_t counts[kClassCount];
  size_t bytes;
  bool armed;
  bool closed;  // the thread is exiting: blocks freed from now on are not kept
};
QV_THREAD_LOCAL ThreadBlockCache t_cache{};

// At thread exit: releases arranged before this one run after it, and
// what they free goes straight back to the C allocator.
void close_at_thread_exit() {
  block_cache_release_thread();
  t_cache.closed = true;
}

}  // namespace

size_t block_cache_class_size(size_t size) {
  return size < kMinBytes || size > kMaxBytes ? 0 : class_bytes(class_up(size));
}

void *block_cache_take(size_t size) {
  ThreadBlockCache &cache = t_cache;
  const unsigned index = class_up(size);
  void *block = cache.heads[index];
  if (!block) return nullptr;
  cache.heads[index] = *static_cast<void **>(block);
  --cache.counts[index];
  cache.bytes -= class_bytes(index);
  return block;
}

bool block_cache_give(void *block, size_t usable) {
  static_assert(kBlockCacheMostUsable == kMaxBytes + kMinBytes);
  if (usable < kMinBytes || usable > kBlockCacheMostUsable) return false;
  ThreadBlockCache &cache = t_cache;
  const unsigned index = class_down(usable);
  if (cache.closed || cache.counts[index] >= kBlocksPerClass || cache.bytes + class_bytes(index) > kThreadByteLimit) return false;
  if (!cache.armed && !(cache.armed = run_at_thread_exit(close_at_thread_exit))) return false;
  *static_cast<void **>(block) = cache.heads[index];
  cache.heads[index] = block;
  ++cache.counts[index];
  cache.bytes += class_bytes(index);
  return true;
}

void block_cache_release_thread() {
  ThreadBlockCache &cache = t_cache;
  for (unsigned i = 0; i < kClassCount; ++i) {
    while (void *block = cache.heads[i]) {
      cache.heads[i] = *static_cast<void **>(block);
      std::free(block);
    }
    cache.counts[i] = 0;
  }
  cache.bytes = 0;
}

}  // namespace qv
