// Retained blocks: released arena blocks kept for reuse between documents.
//
// Blocks under 256 KiB are kept per thread and reused only for a request of
// exactly their size; larger ones are kept process-wide under a spin lock
// and serve any request they can hold. Only blocks of the runtime allocator
// are ever kept, and neither part is used while the thread has an
// allocation hook set, so a kept block is always released with the runtime
// free.
#include <atomic>
#include <cstdint>

#include "core/memory/alloc.h"
#include "core/memory/pool_internal.h"
#include "core/memory/thread_state.h"

namespace {

constexpr size_t kLargeThreshold = 262144;      // 256 KiB
constexpr size_t kSmallSlots = 8;
constexpr uint64_t kSmallByteLimit = 2097152;   // 2 MiB
constexpr size_t kLargeSlots = 4;
constexpr uint64_t kLargeByteLimit = 100663296; // 96 MiB

template <size_t Slots>
struct RetainedPart {
  void *blocks[Slots];
  uint64_t sizes[Slots];
  uint64_t count;
  uint64_t total;

  // Removes slot i; the slots keep the order in which they were given.
  void *remove(uint64_t i) {
    void *block = blocks[i];
    total -= sizes[i];
    --count;
    for (uint64_t k = i; k < count; ++k) {
      blocks[k] = blocks[k + 1];
      sizes[k] = sizes[k + 1];
    }
    return block;
  }
  // Keeps the block, making room by dropping the blocks given longest ago
  // into `dropped` (at most Slots of them, *dropped_count set): the blocks
  // of the current work are the ones worth keeping, and a set filled by
  // earlier work of other sizes would otherwise turn every new block away.
  // false (nothing dropped) for a block larger than the byte limit.
  bool keep(void *block, uint64_t size, uint64_t byte_limit, void **dropped, uint64_t *dropped_count) {
    *dropped_count = 0;
    if (size > byte_limit) return false;
    while (count >= Slots || size > byte_limit - total) dropped[(*dropped_count)++] = remove(0);
    blocks[count] = block;
    sizes[count] = size;
    ++count;
    total += size;
    return true;
  }
};

using SmallPart = RetainedPart<kSmallSlots>;
using LargePart = RetainedPart<kLargeSlots>;

// The thread's part, plain data; its release is arranged for thread exit
// when the first block is kept (`armed`).
struct ThreadSmallPart : SmallPart {
  bool armed;
  void release_all() {
    for (uint64_t i = 0; i < count; ++i) qv::rt_free_direct(blocks[i]);
    count = 0;
    total = 0;
  }
};

QV_THREAD_LOCAL ThreadSmallPart g_small{};
LargePart g_retain{};
std::atomic<uint32_t> g_retain_lock{0};

// Spin lock: compare-and-swap 0 -> 1, spinning on plain reads while taken.
class RetainLock {
 public:
  RetainLock() {
    for (;;) {
      uint32_t expected = 0;
      if (g_retain_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
      while (g_retain_lock.load(std::memory_order_relaxed) != 0) {
      }
    }
  }
  ~RetainLock() { g_retain_lock.store(0, std::memory_order_release); }
  RetainLock(const RetainLock &) = delete;
  RetainLock &operator=(const RetainLock &) = delete;
};

}  // namespace

void *retain_take(size_t size, size_t *real_size) { return retain_take_fitting(size, SIZE_MAX, real_size); }

void *retain_take_fitting(size_t size, size_t most, size_t *real_size) {
  if (size == 0 || qv::hooks_active()) return nullptr;
  if (size < kLargeThreshold) {
    for (uint64_t i = g_small.count; i-- > 0;) {
      if (g_small.sizes[i] == size) {
        if (real_size) *real_size = size;
        return g_small.remove(i);
      }
    }
    return nullptr;
  }
  // The smallest block that fits: a parse that takes several blocks (an
  // arena and its scratch arrays) then finds each of them again.
  RetainLock lock;
  uint64_t best = g_retain.count;
  for (uint64_t i = 0; i < g_retain.count; ++i)
    if (g_retain.sizes[i] >= size && g_retain.sizes[i] <= most &&
        (best == g_retain.count || g_retain.sizes[i] < g_retain.sizes[best]))
      best = i;
  if (best == g_retain.count) return nullptr;
  if (real_size) *real_size = g_retain.sizes[best];
  return g_retain.remove(best);
}

void retain_give(void *block, size_t size, BlockRelease release) {
  if (!block) return;
  // A hook block goes back to its own allocator; a runtime block given back
  // while a hook is set is not kept either.
  if (release || qv::hooks_active() || size == 0) {
    pool_block_release(block, release);
    return;
  }
  bool kept;
  void *dropped[kSmallSlots > kLargeSlots ? kSmallSlots : kLargeSlots];
  uint64_t dropped_count = 0;
  if (size < kLargeThreshold) {
    if (!g_small.armed) g_small.armed = qv::run_at_thread_exit(retain_release_thread_blocks);
    kept = g_small.armed && g_small.keep(block, size, kSmallByteLimit, dropped, &dropped_count);
  } else {
    RetainLock lock;
    kept = g_retain.keep(block, size, kLargeByteLimit, dropped, &dropped_count);
  }
  if (!kept) qv::rt_free_direct(block);
  for (uint64_t i = 0; i < dropped_count; ++i) qv::rt_free_direct(dropped[i]);
}

void retain_release_thread_blocks() { g_small.release_all(); }

void retain_release_process_blocks() {
  void *held[kLargeSlots];
  uint64_t n;
  {
    RetainLock lock;
    n = g_retain.count;
    for (uint64_t i = 0; i < n; ++i) held[i] = g_retain.blocks[i];
    g_retain.count = 0;
    g_retain.total = 0;
  }
  for (uint64_t i = 0; i < n; ++i) qv::rt_free_direct(held[i]);
}

RetainStats retain_stats() {
  RetainStats stats{g_small.count, g_small.total, 0, 0};
  RetainLock lock;
  stats.process_count = g_retain.count;
  stats.process_bytes = g_retain.total;
  return stats;
}
