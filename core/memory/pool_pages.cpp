// Page-mode pools: a header block holding the first page inline, then more
// pages of the same size chained behind it. Headers and pages of released
// pools go to the thread's recycle lists for the next pool of that size.
#include <cstring>

#include "core/memory/pool_internal.h"

namespace {

constexpr size_t kMinPageSize = 4096;
constexpr size_t kSecondPageThreshold = 8192;

size_t header_block_size(size_t page_size) { return sizeof(QuorvelPool) + kPoolPageHeaderSize + page_size; }
size_t page_block_size(size_t page_size) { return kPoolPageHeaderSize + page_size; }

PoolPage *page_init(void *block, size_t capacity, BlockRelease release) {
  PoolPage *page = static_cast<PoolPage *>(block);
  page->next = nullptr;
  page->capacity = capacity;
  page->used = 0;
  page->release = release;
  return page;
}

// A new page of the pool's size, from the recycle list or the allocator.
PoolPage *page_obtain(size_t page_size) {
  size_t block_size = page_block_size(page_size);
  BlockRelease release = nullptr;
  void *block = pool_recycle_take(RecycleList::kPages, block_size);
  if (!block) block = pool_block_obtain(block_size, &release);
  return block ? page_init(block, page_size, release) : nullptr;
}

// Links a new page behind the current one and makes it current.
PoolPage *pool_add_page(QuorvelPool *pool) {
  PoolPage *page = page_obtain(pool->page_size);
  if (!page) return nullptr;
  page->next = pool->current_page->next;
  pool->current_page->next = page;
  pool->current_page = page;
  ++pool->page_count;
  return page;
}

char *page_data(PoolPage *page) { return reinterpret_cast<char *>(page + 1); }

void *page_carve(PoolPage *page, size_t r) {
  void *result = page_data(page) + page->used;
  page->used += r;
  return result;
}

}  // namespace

QuorvelPool *quorvel_pool_create_with_page_size(size_t page_size) {
  size_t p = page_size > kMinPageSize ? page_size : kMinPageSize;
  if (!pool_round_up(p, &p) || p > SIZE_MAX - sizeof(QuorvelPool) - kPoolPageHeaderSize) return nullptr;
  size_t block_size = header_block_size(p);
  BlockRelease release = nullptr;
  void *block = pool_recycle_take(RecycleList::kPoolHeaders, block_size);
  if (!block) block = pool_block_obtain(block_size, &release);
  if (!block) return nullptr;

  QuorvelPool *pool = static_cast<QuorvelPool *>(block);
  std::memset(pool, 0, sizeof(QuorvelPool));
  PoolPage *first = page_init(pool + 1, p, nullptr);  // part of the header block
  pool->first_page = first;
  pool->current_page = first;
  pool->page_count = 1;
  pool->page_size = p;
  pool->data_base = page_data(first);
  pool->first_page_inline = 1;
  pool->large_tail = &pool->large_head;
  pool->header_release = release;
  // Large pages come with a second one at once; without it the pool still
  // works from its inline page.
  if (p >= kSecondPageThreshold) pool_add_page(pool);
  return pool;
}

void *page_pool_alloc(QuorvelPool *pool, size_t r) {
  PoolPage *page = pool->current_page;
  if (page->capacity - page->used >= r) return page_carve(page, r);
  if (r <= pool->page_size) {
    page = pool_add_page(pool);
    return page ? page_carve(page, r) : nullptr;
  }
  // Too big for any page: a block of its own, recorded in the pool. The
  // current page keeps its free space.
  return pool_large_alloc(pool, r);
}

void page_pool_destroy(QuorvelPool *pool) {
  // Large-block records live in the pages: release the blocks first.
  for (PoolLargeBlock *large = pool->large_head; large; large = large->next)
    pool_block_release(large->block, large->release);
  size_t page_size = pool->page_size;
  PoolPage *page = pool->first_page->next;
  while (page) {
    PoolPage *next = page->next;
    pool_recycle_give(RecycleList::kPages, page, page_block_size(page_size), page->release);
    page = next;
  }
  pool_recycle_give(RecycleList::kPoolHeaders, pool, header_block_size(page_size), pool->header_release);
}
