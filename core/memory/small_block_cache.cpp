// The per-thread cache of small runtime blocks.
#include "core/memory/small_block_cache.h"

#include <cstdint>
#include <cstdlib>

#include "core/memory/thread_state.h"

namespace qv {
namespace {

// glibc's chunks: 16-byte steps from 32 bytes, 8 of them its header, so a
// chunk of class i holds 24 + 16 * i bytes.
constexpr size_t kSmallStep = 16;
constexpr size_t kChunkHeader = 8;
constexpr size_t kSmallLeastUsable = 2 * kSmallStep - kChunkHeader;
constexpr unsigned kSmallClassCount = (kSmallBlockMostUsable - kSmallLeastUsable) / kSmallStep + 1;
static_assert(kSmallLeastUsable + (kSmallClassCount - 1) * kSmallStep == kSmallBlockMostUsable);
static_assert(kSmallBlocksPerClass <= UINT32_MAX);

constexpr size_t small_class_usable(unsigned index) { return kSmallLeastUsable + index * kSmallStep; }

// The smallest class that holds `size` bytes (size <= kSmallBlockMostUsable).
unsigned small_class_up(size_t size) {
  return size <= kSmallLeastUsable ? 0 : static_cast<unsigned>((size - kSmallLeastUsable + kSmallStep - 1) / kSmallStep);
}

// Each class's blocks are linked through their first word. The lists
// live on the heap, reached through one thread-local pointer (the
// library's thread-local block stays small), made when the first block is
// kept; their release is arranged for thread exit at the same time.
struct SmallBlockLists {
  void *heads[kSmallClassCount];
  uint32_t counts[kSmallClassCount];
  size_t bytes;
  size_t blocks;
};
struct ThreadSmallBlocks {
  SmallBlockLists *lists;
  // Whether the release is arranged, and whether the thread is exiting
  // (blocks freed from then on are not kept).
  bool armed, closed;
};
QV_THREAD_LOCAL ThreadSmallBlocks t_small{};

void close_small_blocks_at_exit() {
  t_small.closed = true;
  small_block_release_thread();
}

// The thread's lists, made on first use; NULL when they cannot be.
SmallBlockLists *thread_small_lists() {
  ThreadSmallBlocks &state = t_small;
  if (state.lists) return state.lists;
  if (state.closed) return nullptr;
  if (!state.armed && !(state.armed = run_at_thread_exit(close_small_blocks_at_exit))) return nullptr;
  state.lists = static_cast<SmallBlockLists *>(std::calloc(1, sizeof(SmallBlockLists)));
  return state.lists;
}

}  // namespace

size_t small_block_class_size(size_t size) {
  return size == 0 || size > kSmallBlockMostUsable ? 0 : small_class_usable(small_class_up(size));
}

void *small_block_take(size_t size) {
  SmallBlockLists *lists = t_small.lists;
  if (!lists) return nullptr;
  const unsigned index = small_class_up(size);
  void *block = lists->heads[index];
  if (!block) return nullptr;
  lists->heads[index] = *static_cast<void **>(block);
  --lists->counts[index];
  --lists->blocks;
  lists->bytes -= small_class_usable(index);
  return block;
}

bool small_block_give(void *block, size_t usable) {
  if (usable < kSmallLeastUsable || usable > kSmallBlockMostUsable) return false;
  // The largest class the block holds (glibc may hand out a chunk a step
  // larger than asked for).
  const unsigned index = static_cast<unsigned>((usable - kSmallLeastUsable) / kSmallStep);
  SmallBlockLists *lists = thread_small_lists();
  if (!lists || lists->counts[index] >= kSmallBlocksPerClass ||
      lists->bytes + small_class_usable(index) > kSmallBlockThreadBytes)
    return false;
  *static_cast<void **>(block) = lists->heads[index];
  lists->heads[index] = block;
  ++lists->counts[index];
  ++lists->blocks;
  lists->bytes += small_class_usable(index);
  return true;
}

size_t small_block_kept_count() { return t_small.lists ? t_small.lists->blocks : 0; }
size_t small_block_kept_bytes() { return t_small.lists ? t_small.lists->bytes : 0; }

void small_block_release_thread() {
  SmallBlockLists *lists = t_small.lists;
  if (!lists) return;
  t_small.lists = nullptr;
  for (unsigned i = 0; i < kSmallClassCount; ++i) {
    while (void *block = lists->heads[i]) {
      lists->heads[i] = *static_cast<void **>(block);
      std::free(block);
    }
  }
  std::free(lists);
}

}  // namespace qv
