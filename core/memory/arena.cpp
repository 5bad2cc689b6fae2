// Arenas and arena-mode pools: one block bump-allocated from its start;
// requests that no longer fit become separate blocks on the large list.
#include <cstdint>
#include <cstring>

#include "core/memory/huge_pages.h"
#include "core/memory/pool_internal.h"

QuorvelArena *quorvel_arena_create(size_t capacity) {
  if (capacity == 0 || capacity > SIZE_MAX - kArenaHeaderSize) return nullptr;
  size_t block_size = capacity + kArenaHeaderSize;
  size_t real_size = 0;
  BlockRelease release = nullptr;
  void *block = retain_take(block_size, &real_size);
  if (block) {
    capacity = real_size - kArenaHeaderSize;
  } else {
    block = pool_block_obtain(block_size, &release);
    if (!block) return nullptr;
    // A parse then touches its memory in 2 MiB steps, which saves most of
    // the page faults of a large document.
    qv::advise_huge_pages(block, block_size, 2);
  }
  QuorvelArena *arena = static_cast<QuorvelArena *>(block);
  arena->block = block;
  arena->data = static_cast<char *>(block) + kArenaHeaderSize;
  arena->capacity = capacity;
  arena->used = 0;
  arena->overflowed = 0;
  arena->release = release;
  return arena;
}

void quorvel_arena_release(QuorvelArena *arena) {
  if (!arena) return;
  retain_give(arena->block, arena->capacity + kArenaHeaderSize, arena->release);
}

QuorvelPool *quorvel_pool_create_in_arena(QuorvelArena *arena, int owns_arena) {
  if (!arena) return nullptr;
  QuorvelPool *pool;
  int32_t in_arena;
  BlockRelease header_release = nullptr;
  if (arena->capacity - arena->used >= sizeof(QuorvelPool)) {
    pool = reinterpret_cast<QuorvelPool *>(arena->data + arena->used);
    arena->used += sizeof(QuorvelPool);
    in_arena = 1;
  } else {
    arena->overflowed = 1;
    pool = static_cast<QuorvelPool *>(pool_block_obtain(sizeof(QuorvelPool), &header_release));
    if (!pool) {
      if (owns_arena) quorvel_arena_release(arena);
      return nullptr;
    }
    in_arena = 0;
  }
  std::memset(pool, 0, sizeof(QuorvelPool));
  pool->header_in_arena = in_arena;
  pool->header_release = header_release;
  pool->data_base = arena->data;
  pool->large_tail = &pool->large_head;
  pool->arena = arena;
  pool->owns_arena = owns_arena ? 1 : 0;
  return pool;
}

namespace {

// A request carved from the current spill chunk, or from a new one. Chunks
// keep one size, small enough that the runtime allocator serves them from
// its heap beside the element slabs rather than from mappings far away:
// links between records of the two then fit their 32 bits.
void *spill_alloc(QuorvelPool *pool, size_t r) {
  if (static_cast<size_t>(pool->spill_end - pool->spill_cursor) < r) {
    char *chunk = static_cast<char *>(pool_large_alloc(pool, kPoolSpillChunk));
    if (!chunk) return nullptr;
    pool->spill_cursor = chunk;
    pool->spill_end = chunk + kPoolSpillChunk;
  }
  void *result = pool->spill_cursor;
  pool->spill_cursor += r;
  return result;
}

}  // namespace

void *arena_pool_alloc(QuorvelPool *pool, size_t r) {
  QuorvelArena *arena = pool->arena;
  if (arena->capacity - arena->used >= r) {
    void *result = arena->data + arena->used;
    arena->used += r;
    return result;
  }
  arena->overflowed = 1;
  if (r <= kPoolSpillLimit && arena_pool_spills(pool)) return spill_alloc(pool, r);
  return pool_large_alloc(pool, r);
}

void arena_pool_destroy(QuorvelPool *pool) {
  PoolLargeBlock *large = pool->large_head;
  while (large) {
    PoolLargeBlock *next = large->next;
    BlockRelease release = large->release;
    pool_block_release(large->block, release);
    pool_block_release(large, release);
    large = next;
  }
  QuorvelArena *arena = pool->arena;
  bool owns_arena = pool->owns_arena != 0;
  bool header_apart = pool->header_in_arena == 0;
  BlockRelease header_release = pool->header_release;
  if (header_apart) pool_block_release(pool, header_release);
  if (owns_arena) quorvel_arena_release(arena);
}
