// Helpers shared by the pool's own sources: size rounding, the two modes'
// allocation and destruction paths, and the per-thread recycle lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/pool.h"

inline constexpr size_t kPoolAlign = 8;
// Arena mode: requests up to this size that the full arena cannot hold are
// carved from spill chunks of kPoolSpillChunk bytes; larger ones get a
// block of their own. Arenas smaller than a chunk (made for trees known to
// stay small) give every such request its own block.
inline constexpr size_t kPoolSpillLimit = 4096;
inline constexpr size_t kPoolSpillChunk = 64 * 1024;
inline bool arena_pool_spills(const QuorvelPool *pool) {
  return pool->arena && pool->arena->capacity >= kPoolSpillChunk;
}

// Rounds n up to a multiple of 8; false when that would overflow.
inline bool pool_round_up(size_t n, size_t *out) {
  if (n > SIZE_MAX - (kPoolAlign - 1)) return false;
  *out = (n + kPoolAlign - 1) & ~(kPoolAlign - 1);
  return true;
}

// Allocation of r bytes (already rounded) in each mode.
void *arena_pool_alloc(QuorvelPool *pool, size_t r);
void *page_pool_alloc(QuorvelPool *pool, size_t r);
void arena_pool_destroy(QuorvelPool *pool);
void page_pool_destroy(QuorvelPool *pool);

// A block of r bytes of its own, recorded on the pool's large list (the
// record is a heap block in arena mode, carved from the pool in page mode).
void *pool_large_alloc(QuorvelPool *pool, size_t r);

// The two per-thread recycle lists of page-mode pools.
enum class RecycleList { kPoolHeaders, kPages };

// A held block of exactly size bytes, or NULL (which also counts towards
// raising the list's limit). Always NULL while a hook is set.
void *pool_recycle_take(RecycleList which, size_t size);
// Keeps the block on the list when it may be recycled and there is room;
// otherwise releases it through `release`.
void pool_recycle_give(RecycleList which, void *block, size_t size, BlockRelease release);

struct PoolRecycleStats {
  uint64_t count;
  uint64_t limit;
  uint64_t misses;
};
PoolRecycleStats pool_recycle_stats(RecycleList which);

struct RetainStats {
  uint64_t small_count;
  uint64_t small_bytes;
  uint64_t process_count;
  uint64_t process_bytes;
};
RetainStats retain_stats();

// The entry of the table whose key has these bytes, or NULL.
PoolHashEntry *hash_table_find(const PoolHashTable *table, const char *key, size_t key_length);
// Pushes an entry at the head of the bucket its key hashes to.
void hash_table_push(PoolHashTable *table, PoolHashEntry *entry);
