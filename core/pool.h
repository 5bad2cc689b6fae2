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

#include "core/node_records.h"

struct QuorvelArena {
  void *block;                // start of the heap block (the header itself)
  char *data;                 // first data byte, directly behind the header
  uint64_t capacity;          // data bytes available
  uint64_t used;              // data bytes handed out
  int64_t overflowed;         // 1 once a request did not fit
};
static_assert(sizeof(QuorvelArena) == 40);
inline constexpr size_t kArenaHeaderSize = sizeof(QuorvelArena);

struct PoolPage {
  PoolPage *next;
  uint64_t capacity;
  uint64_t used;
  // capacity data bytes follow
};
inline constexpr size_t kPoolPageHeaderSize = sizeof(PoolPage);

struct PoolLargeBlock {
  PoolLargeBlock *next;
  void *block;
  uint64_t size;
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
  // page mode: the inline first page follows the header in the same block
};

// Arena blocks are a 40-byte header plus data.
QuorvelArena *quorvel_arena_create(size_t capacity);
// Lays an arena-mode pool over the arena (header carved from the arena when
// it fits); owns_arena says whether destroying the pool gives the arena
// back. On failure the arena is handed to retain_give and NULL returned.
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

// Retained blocks: arena blocks kept for reuse between documents.
void *retain_take(size_t size, size_t *real_size);
void retain_give(void *block, size_t size);

// Clean-up steps of quorvel_thread_cleanup: the thread's recycle lists, the
// thread's small retained blocks, and the process-wide large ones.
void pool_release_thread_recycle_lists();
void retain_release_thread_blocks();
void retain_release_process_blocks();
