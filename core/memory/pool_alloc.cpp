// Allocation from a pool in either mode, records with their content, string
// copies and interning, and pool destruction.
#include <cstring>

#include "core/memory/pool_internal.h"

void *quorvel_pool_alloc(QuorvelPool *pool, size_t size) {
  size_t r;
  if (!pool || size == 0 || !pool_round_up(size, &r)) return nullptr;
  return pool->arena ? arena_pool_alloc(pool, r) : page_pool_alloc(pool, r);
}

void *pool_large_alloc(QuorvelPool *pool, size_t r) {
  BlockRelease release = nullptr;
  void *block = pool_block_obtain(r, &release);
  if (!block) return nullptr;
  PoolLargeBlock *record;
  if (pool->arena) {
    // Obtained right after the block under the same hooks: the block's
    // release serves the record too.
    BlockRelease record_release = nullptr;
    record = static_cast<PoolLargeBlock *>(pool_block_obtain(sizeof(PoolLargeBlock), &record_release));
  } else {
    record = static_cast<PoolLargeBlock *>(page_pool_alloc(pool, sizeof(PoolLargeBlock)));
  }
  if (!record) {
    // The block is not on the large-block list yet, so destroying the pool would not find it; it
    // has to go back here.
    pool_block_release(block, release);
    return nullptr;
  }
  record->next = nullptr;
  record->block = block;
  record->size = r;
  record->release = release;
  *pool->large_tail = record;
  // The tail now addresses the new record's own link, so the next append needs no walk and the
  // list keeps allocation order.
  pool->large_tail = &record->next;
  return block;
}

void quorvel_pool_destroy(QuorvelPool *pool) {
  if (!pool) return;
  if (pool->arena)
    arena_pool_destroy(pool);
  else
    page_pool_destroy(pool);
}

void *quorvel_pool_alloc_node_with_content(QuorvelPool *pool, size_t record_size, size_t content_length,
                                           char **out_content) {
  if (!out_content) return nullptr;
  *out_content = nullptr;
  if (!pool || record_size == 0) return nullptr;
  size_t a;
  if (!pool_round_up(record_size, &a)) return nullptr;
  // Rounding down and then adding a whole kPoolAlign always leaves room for the NUL: a length of
  // kPoolAlign - 1 gets kPoolAlign bytes, a length of kPoolAlign gets twice that.
  size_t content_room = content_length & ~(kPoolAlign - 1);
  if (content_room <= SIZE_MAX - a - kPoolAlign) {
    size_t b = a + content_room + kPoolAlign;
    // Record and content share one carve when the arena still has room for both, when the sum is
    // small enough to spill, or, in page mode, when it fits a page. Otherwise they are allocated
    // separately, and the content need not follow the record.
    bool one_carve = pool->arena ? pool->arena->capacity - pool->arena->used >= b ||
                                       (b <= kPoolSpillLimit && arena_pool_spills(pool))
                                 : b <= pool->page_size;
    if (one_carve) {
      char *record = static_cast<char *>(quorvel_pool_alloc(pool, b));
      if (!record) return nullptr;
      *out_content = record + a;
      return record;
    }
  }
  // The extra byte for the NUL would wrap this length to 0.
  if (content_length == SIZE_MAX) return nullptr;
  void *record = quorvel_pool_alloc(pool, record_size);
  if (!record) return nullptr;
  char *content = static_cast<char *>(quorvel_pool_alloc(pool, content_length + 1));
  // The record already carved stays in the pool until the pool is destroyed; the caller sees NULL
  // for both.
  if (!content) return nullptr;
  *out_content = content;
  return record;
}

char *quorvel_pool_strndup(QuorvelPool *pool, const char *text, size_t length) {
  if (!pool || !text || length == SIZE_MAX) return nullptr;
  char *copy = static_cast<char *>(quorvel_pool_alloc(pool, length + 1));
  if (!copy) return nullptr;
  // Exactly `length` bytes are read, so the text needs no terminator and NULs inside it are copied
  // too.
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *quorvel_pool_strdup(QuorvelPool *pool, const char *text) {
  if (!pool || !text) return nullptr;
  return quorvel_pool_strndup(pool, text, std::strlen(text));
}
