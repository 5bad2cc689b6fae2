// Memory pools, arenas and retained blocks.
//
// Everything inside a document (or a stand-alone DTD) lives in one
// QuorvelPool: records, names and values are carved from it and nothing is
// released before the pool itself. Arena mode bump-allocates inside one
// QuorvelArena block; page mode chains pages of one size. Requests that fit
// neither become separate blocks on the pool's large-block list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

// How a block of the hook family goes back. NULL: it came from the runtime
// allocator (no allocation hook was set when it was obtained), may be kept in
// the caches and is released with the runtime free. Otherwise it came from an
// allocation hook, is never cached, and this function releases it: the
// deallocation hook in force when it was obtained, or the runtime free when
// only an allocation hook was set.
using BlockRelease = QuorvelDeallocFunction;

// Obtains a block from the allocation hook (or the runtime allocator) and
// records in *release how it must be given back.
void *pool_block_obtain(size_t size, BlockRelease *release);
// Gives a block back to the allocator it came from; NULL is ignored.
void pool_block_release(void *block, BlockRelease release);

struct QuorvelArena {
  void *block;                // start of the heap block (the header itself)
  char *data;                 // first data byte, directly behind the header
  uint64_t capacity;          // data bytes available
  uint64_t used;              // data bytes handed out
  int64_t overflowed;         // 1 once a request did not fit
  BlockRelease release;       // how the block goes back
};
static_assert(sizeof(QuorvelArena) == 48);
inline constexpr size_t kArenaHeaderSize = sizeof(QuorvelArena);

struct PoolPage {
  PoolPage *next;
  uint64_t capacity;
  uint64_t used;
  BlockRelease release;       // pages behind the inline one: how they go back
  // capacity data bytes follow
};
inline constexpr size_t kPoolPageHeaderSize = sizeof(PoolPage);

struct PoolLargeBlock {
  PoolLargeBlock *next;
  void *block;
  uint64_t size;
  BlockRelease release;       // for the block and, in arena mode, this record
};

struct PoolHashEntry {
  char *key;                  // NUL-terminated key copy
  uint64_t key_length;
  void *value;
  PoolHashEntry *next;        // next in bucket
};

struct PoolHashTable {
  PoolHashEntry **buckets;
  uint64_t bucket_count;
  uint64_t entry_count;
  uint64_t hit_count;
  uint64_t miss_count;
};

struct QuorvelPool {
  PoolPage *first_page;       // page mode: the inline page; arena mode NULL
  PoolPage *current_page;
  uint64_t page_count;
  PoolHashTable *intern_table;  // NULL = strings are copied, not interned
  uint64_t page_size;         // page mode: capacity of every page; arena mode 0
  void *data_base;
  int32_t first_page_inline;
  int32_t header_in_arena;
  PoolLargeBlock *large_head;
  PoolLargeBlock **large_tail;  // address of the last link
  QuorvelArena *arena;
  int32_t owns_arena;
  BlockRelease header_release;  // header block of its own (page mode, or
                                // arena mode with header_in_arena 0)
  // Arena mode, once the arena is full: small requests are carved from
  // chunks on the large-block list instead of each becoming a heap block
  // of its own.
  char *spill_cursor;
  char *spill_end;
  // page mode: the inline first page follows the header in the same block
};

// Arena blocks are the header plus data. NULL for capacity 0, a capacity
// whose block size would overflow, or no memory.
QuorvelArena *quorvel_arena_create(size_t capacity);
// Gives an arena block back (to the retained blocks when it may be cached).
void quorvel_arena_release(QuorvelArena *arena);
// Lays an arena-mode pool over the arena (header carved from the arena when
// it fits); owns_arena says whether destroying the pool gives the arena
// back. On failure NULL is returned and an owned arena is given back; an
// arena that belongs to the caller stays the caller's.
QuorvelPool *quorvel_pool_create_in_arena(QuorvelArena *arena, int owns_arena);
QuorvelPool *quorvel_pool_create_with_page_size(size_t page_size);
void quorvel_pool_destroy(QuorvelPool *pool);

void *quorvel_pool_alloc(QuorvelPool *pool, size_t size);
void *quorvel_pool_alloc_node_with_content(QuorvelPool *pool, size_t record_size, size_t content_length,
                                           char **out_content);
char *quorvel_pool_strdup(QuorvelPool *pool, const char *text);
char *quorvel_pool_strndup(QuorvelPool *pool, const char *text, size_t length);
char *quorvel_pool_intern_string(QuorvelPool *pool, QuorvelStringView view);

// Hash tables (pool-backed when a pool is given, else hook-allocated).
PoolHashTable *quorvel_hash_table_create(size_t bucket_count, QuorvelPool *pool);
int quorvel_hash_table_set(PoolHashTable *table, const char *key, size_t key_length, void *value,
                           QuorvelPool *pool);
void *quorvel_hash_table_get(const PoolHashTable *table, const char *key, size_t key_length);
void hash_table_maybe_grow(PoolHashTable *table, QuorvelPool *pool);
// Releases a table made without a pool (entries, keys, buckets, header).
void quorvel_hash_table_free(PoolHashTable *table);
uint32_t quorvel_fnv1a32(const char *bytes, size_t length);

// Retained blocks: runtime-allocator blocks kept for reuse between documents.
// Both caches are bypassed while the thread has any allocation hook set.
// retain_take gives a block of at least size bytes (exactly size under
// 256 KiB) with *real_size set, or NULL; such a block has release NULL.
void *retain_take(size_t size, size_t *real_size);
// The same, for a block of at most `most` bytes (sizes from 256 KiB on).
void *retain_take_fitting(size_t size, size_t most, size_t *real_size);
// Keeps or releases a block of size bytes obtained with the given release.
void retain_give(void *block, size_t size, BlockRelease release);

// Clean-up steps of quorvel_thread_cleanup: the thread's recycle lists, the
// thread's small retained blocks, and the process-wide large ones.
void pool_release_thread_recycle_lists();
void retain_release_thread_blocks();
void retain_release_process_blocks();
