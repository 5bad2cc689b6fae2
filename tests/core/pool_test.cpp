/*
 * Exercises pools in their two modes: carving from one fixed arena, or from a chain of pages that
 * grows on demand. The tests drive a pool through the public calls and then read its internal
 * fields to see where each block landed. Requests that fit neither the arena nor a page end up on
 * the large-block list, which both modes share. Expected offsets rest on sizes being rounded up to
 * eight and on the header being placed before any data. Destroying the pool ends each test, and a
 * caller's own arena is released after it.
 */
#include <cstdint>
#include <cstring>

#include "pool_fixture.h"

namespace {

uintptr_t addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

using ArenaPoolTest = PoolCachesTest;
using PagePoolTest = PoolCachesTest;

TEST_F(ArenaPoolTest, ArenaCreationRejectsZeroAndOverflowingCapacities) {
  EXPECT_EQ(quorvel_arena_create(0), nullptr);
  EXPECT_EQ(quorvel_arena_create(SIZE_MAX), nullptr);
  // The smallest capacity that overflows: adding the header size gives exactly 0, which would pass
  // for a tiny block if the sum were not checked.
  EXPECT_EQ(quorvel_arena_create(SIZE_MAX - kArenaHeaderSize + 1), nullptr);
  QuorvelArena *arena = quorvel_arena_create(64);
  ASSERT_NE(arena, nullptr);
  // Header and data share one block, so releasing the arena is a single release of the address it
  // starts at.
  EXPECT_EQ(arena->block, arena);
  EXPECT_EQ(arena->data, reinterpret_cast<char *>(arena) + kArenaHeaderSize);
  EXPECT_EQ(arena->capacity, 64u);
  EXPECT_EQ(arena->used, 0u);
  EXPECT_EQ(arena->overflowed, 0);
  quorvel_arena_release(arena);
}

TEST_F(ArenaPoolTest, SizesRoundToEightAndZeroIsRefused) {
  QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(1024), 1);
  ASSERT_NE(pool, nullptr);
  QuorvelArena *arena = pool->arena;
  EXPECT_EQ(pool->header_in_arena, 1);
  // The pool header is the arena's first allocation, so the usable space is the capacity minus its
  // size.
  EXPECT_EQ(arena->used, sizeof(QuorvelPool));
  EXPECT_EQ(pool->data_base, arena->data);
  EXPECT_EQ(quorvel_pool_alloc(pool, 0), nullptr);
  EXPECT_EQ(quorvel_pool_alloc(nullptr, 8), nullptr);
  // Rounding SIZE_MAX up to a multiple of eight would wrap to 0, so the size has to be refused
  // before it is rounded.
  EXPECT_EQ(quorvel_pool_alloc(pool, SIZE_MAX), nullptr);
  uint64_t before = arena->used;
  void *one = quorvel_pool_alloc(pool, 1);
  // One byte takes 8 and the 13 bytes below take 16, which gives 24 in total and keeps the next
  // address aligned.
  EXPECT_EQ(arena->used, before + 8);
  void *next = quorvel_pool_alloc(pool, 13);
  EXPECT_EQ(addr(next), addr(one) + 8);
  EXPECT_EQ(arena->used, before + 24);
  EXPECT_EQ(addr(next) % 8, 0u);
  EXPECT_EQ(arena->overflowed, 0);
  quorvel_pool_destroy(pool);
}

// An arena smaller than the first spill chunk.
TEST_F(ArenaPoolTest, FullArenaServesSeparateBlocksAndNeverMovesOn) {
  // The header leaves exactly 16 bytes, so the first request fills the arena to the brim without
  // overflowing it.
  QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(sizeof(QuorvelPool) + 16), 1);
  ASSERT_NE(pool, nullptr);
  QuorvelArena *arena = pool->arena;
  ASSERT_NE(quorvel_pool_alloc(pool, 16), nullptr);
  EXPECT_EQ(arena->used, arena->capacity);

  char *large = static_cast<char *>(quorvel_pool_alloc(pool, 10));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(arena->overflowed, 1);
  ASSERT_NE(pool->large_head, nullptr);
  EXPECT_EQ(pool->large_head->block, large);
  // The list records the rounded size, 16 for a request of 10, and all of those bytes may be
  // written.
  EXPECT_EQ(pool->large_head->size, 16u);
  EXPECT_TRUE(large < arena->data || large >= arena->data + arena->capacity);
  std::memset(large, 'x', 16);

  // Every later request that does not fit is another large block, in order.
  void *second = quorvel_pool_alloc(pool, 8);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(pool->large_head->next, nullptr);
  EXPECT_EQ(pool->large_head->next->block, second);
  // The tail points at the last record's next field, not at the record. Appending is one store
  // through it, and the list keeps the order of the requests.
  EXPECT_EQ(pool->large_tail, &pool->large_head->next->next);
  EXPECT_EQ(pool->first_page, nullptr);
  EXPECT_EQ(arena->used, arena->capacity);
  quorvel_pool_destroy(pool);
}

// A full arena of at least a spill chunk's size never moves on to
// pages either, but carves small requests one after another from chunks on
// the large-block list (a heap block per request made builders that outgrow
// their arena spend most of their time in the allocator); larger requests
// get a block each.
TEST_F(ArenaPoolTest, FullLargeArenaCarvesSmallRequestsFromChunks) {
  QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(kPoolSpillChunk), 1);
  ASSERT_NE(pool, nullptr);
  QuorvelArena *arena = pool->arena;
  // Takes all that the header left in one request. The arena is then full but has not overflowed,
  // so no chunk exists yet.
  ASSERT_NE(quorvel_pool_alloc(pool, arena->capacity - arena->used), nullptr);
  EXPECT_EQ(pool->large_head, nullptr);

  char *first = static_cast<char *>(quorvel_pool_alloc(pool, 10));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(arena->overflowed, 1);
  ASSERT_NE(pool->large_head, nullptr);
  EXPECT_EQ(pool->large_head->block, first);
  // The record describes the whole chunk, not the 16 bytes handed out from it; later small
  // requests add no records of their own.
  EXPECT_EQ(pool->large_head->size, kPoolSpillChunk);
  EXPECT_TRUE(first < arena->data || first >= arena->data + arena->capacity);
  std::memset(first, 'x', 16);

  // The next small request follows in the same chunk, and so does a record
  // with its content.
  char *second = static_cast<char *>(quorvel_pool_alloc(pool, 8));
  EXPECT_EQ(second, first + 16);
  char *content = nullptr;
  char *record = static_cast<char *>(quorvel_pool_alloc_node_with_content(pool, 24, 8, &content));
  // The record takes 24 bytes and the content 8 plus a terminator, rounded to 16, so the pair uses
  // 40 bytes of the chunk.
  EXPECT_EQ(record, second + 8);
  EXPECT_EQ(content, record + 24);
  EXPECT_EQ(pool->large_head->next, nullptr);

  // A request above the spill limit is a block of its own, in order.
  char *big = static_cast<char *>(quorvel_pool_alloc(pool, kPoolSpillLimit + 1));
  ASSERT_NE(big, nullptr);
  ASSERT_NE(pool->large_head->next, nullptr);
  EXPECT_EQ(pool->large_head->next->block, big);
  EXPECT_EQ(pool->large_tail, &pool->large_head->next->next);
  std::memset(big, 'y', kPoolSpillLimit + 1);

  // Filling the chunk starts a second one.
  size_t filled = 16 + 8 + 40;
  // Starts from the 64 bytes used so far. The separate block did not close the chunk, so these
  // requests still come from it. The loop stops when less than one limit-sized request is left,
  // which forces the next one into a new chunk, third on the list after the separate block.
  while (filled + kPoolSpillLimit <= kPoolSpillChunk) {
    ASSERT_NE(quorvel_pool_alloc(pool, kPoolSpillLimit), nullptr);
    filled += kPoolSpillLimit;
  }
  char *next_chunk = static_cast<char *>(quorvel_pool_alloc(pool, kPoolSpillLimit));
  ASSERT_NE(next_chunk, nullptr);
  ASSERT_NE(pool->large_head->next->next, nullptr);
  EXPECT_EQ(pool->large_head->next->next->block, next_chunk);
  EXPECT_EQ(pool->large_head->next->next->size, kPoolSpillChunk);
  EXPECT_EQ(pool->first_page, nullptr);
  quorvel_pool_destroy(pool);
}

TEST_F(ArenaPoolTest, HeaderOutsideATinyArena) {
  QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(8), 1);
  ASSERT_NE(pool, nullptr);
  // The header does not fit in 8 bytes and gets a block of its own. That marks the arena as
  // overflowed but uses none of it, so the 8-byte request below can still be carved from it.
  EXPECT_EQ(pool->header_in_arena, 0);
  EXPECT_EQ(pool->arena->overflowed, 1);
  EXPECT_EQ(pool->arena->used, 0u);
  EXPECT_NE(quorvel_pool_alloc(pool, 8), nullptr);
  EXPECT_EQ(pool->arena->used, 8u);
  quorvel_pool_destroy(pool);
}

TEST_F(ArenaPoolTest, ArenaOfTheCallerOutlivesThePool) {
  QuorvelArena *arena = quorvel_arena_create(4096);
  ASSERT_NE(arena, nullptr);
  QuorvelPool *pool = quorvel_pool_create_in_arena(arena, 0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->owns_arena, 0);
  // The copy lives in the arena's block, not in the pool, so it can be read after the pool is
  // destroyed and until the arena is released.
  char *text = quorvel_pool_strdup(pool, "kept");
  quorvel_pool_destroy(pool);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(quorvel_pool_create_in_arena(nullptr, 1), nullptr);
  quorvel_arena_release(arena);
}

// One requested page size with the rounded size and the number of pages the new pool should have.
struct PageSizeCase {
  size_t requested;
  uint64_t page_size;
  uint64_t page_count;
};

TEST_F(PagePoolTest, PageSizesAndTheSecondPage) {
  // Requests below 4096 are raised to it and others are rounded up to eight, so 5001 becomes 5008.
  // Of these sizes only 8192 makes the pool start with a second page.
  const PageSizeCase cases[] = {
      {0, 4096, 1}, {100, 4096, 1}, {4096, 4096, 1}, {5000, 5000, 1}, {5001, 5008, 1}, {8192, 8192, 2},
  };
  for (const PageSizeCase &c : cases) {
    SCOPED_TRACE(c.requested);
    QuorvelPool *pool = quorvel_pool_create_with_page_size(c.requested);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->page_size, c.page_size);
    EXPECT_EQ(pool->page_count, c.page_count);
    EXPECT_EQ(pool->first_page_inline, 1);
    EXPECT_EQ(pool->arena, nullptr);
    // Pool header, page header and page data lie back to back in one block, so the first page must
    // not be released separately.
    EXPECT_EQ(pool->first_page, reinterpret_cast<PoolPage *>(pool + 1));
    EXPECT_EQ(pool->first_page->capacity, c.page_size);
    EXPECT_EQ(pool->data_base, pool->first_page + 1);
    if (c.page_count == 2) {
      // The second page is current from the start, so allocation begins there and not in the
      // inline page.
      EXPECT_EQ(pool->first_page->next, pool->current_page);
      EXPECT_EQ(pool->current_page->capacity, c.page_size);
    } else {
      EXPECT_EQ(pool->current_page, pool->first_page);
    }
    quorvel_pool_destroy(pool);
  }
  EXPECT_EQ(quorvel_pool_create_with_page_size(SIZE_MAX), nullptr);
  // Rounding this size still works and gives SIZE_MAX - 95; it is adding the pool and page headers
  // that overflows.
  EXPECT_EQ(quorvel_pool_create_with_page_size(SIZE_MAX - 100), nullptr);
}

TEST_F(PagePoolTest, FullPageChainsANewOne) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  char *a = static_cast<char *>(quorvel_pool_alloc(pool, 4000));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, reinterpret_cast<char *>(pool->data_base));
  // The first page has 96 bytes left, too few for 200, so a new page is chained and becomes
  // current.
  char *b = static_cast<char *>(quorvel_pool_alloc(pool, 200));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool->page_count, 2u);
  EXPECT_EQ(pool->first_page->next, pool->current_page);
  EXPECT_EQ(b, reinterpret_cast<char *>(pool->current_page + 1));
  EXPECT_EQ(pool->current_page->used, 200u);
  // A request of exactly a page fits a fresh page.
  EXPECT_NE(quorvel_pool_alloc(pool, 4096), nullptr);
  EXPECT_EQ(pool->page_count, 3u);
  EXPECT_EQ(pool->large_head, nullptr);
  quorvel_pool_destroy(pool);
}

TEST_F(PagePoolTest, OversizedRequestKeepsTheCurrentPage) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(quorvel_pool_alloc(pool, 100), nullptr);
  PoolPage *page = pool->current_page;
  void *large = quorvel_pool_alloc(pool, 4097);
  ASSERT_NE(large, nullptr);
  std::memset(large, 0, 4097);
  ASSERT_NE(pool->large_head, nullptr);
  EXPECT_EQ(pool->large_head->block, large);
  // 4097 bytes round up to 4104, more than a page holds, so a new page would not help.
  EXPECT_EQ(pool->large_head->size, 4104u);
  EXPECT_EQ(pool->current_page, page);
  EXPECT_EQ(pool->page_count, 1u);
  // Only the record of the large block was carved from the page.
  EXPECT_EQ(page->used, 104u + sizeof(PoolLargeBlock));
  char *small = static_cast<char *>(quorvel_pool_alloc(pool, 8));
  // The new block directly follows the large block's record. The page's use is read after the
  // allocation, hence the 8 bytes taken off.
  EXPECT_EQ(small, reinterpret_cast<char *>(page + 1) + page->used - 8);
  quorvel_pool_destroy(pool);
}

TEST_F(PagePoolTest, RecordWithContent) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  char *content = nullptr;
  char *record = static_cast<char *>(quorvel_pool_alloc_node_with_content(pool, 20, 10, &content));
  ASSERT_NE(record, nullptr);
  // The 20-byte record is padded to 24 so that the content starts aligned. Content gets one extra
  // byte for a terminator: 11 bytes round up to 16, which makes 40 in all.
  EXPECT_EQ(content, record + 24);
  EXPECT_EQ(pool->current_page->used, 24u + 8u + 8u);

  // Content larger than a page: record and content are apart.
  record = static_cast<char *>(quorvel_pool_alloc_node_with_content(pool, 16, 5000, &content));
  ASSERT_NE(record, nullptr);
  ASSERT_NE(content, nullptr);
  EXPECT_NE(content, record + 16);
  // Writes the terminator byte as well, to show that the separate block has room for it.
  std::memset(content, 'c', 5001);

  EXPECT_EQ(quorvel_pool_alloc_node_with_content(pool, 16, 4, nullptr), nullptr);
  EXPECT_EQ(quorvel_pool_alloc_node_with_content(pool, 0, 4, &content), nullptr);
  // The content pointer still held the previous block, so null here shows that a refused call
  // clears it.
  EXPECT_EQ(content, nullptr);
  EXPECT_EQ(quorvel_pool_alloc_node_with_content(nullptr, 16, 4, &content), nullptr);
  // The terminator byte alone would wrap this length to 0.
  EXPECT_EQ(quorvel_pool_alloc_node_with_content(pool, 16, SIZE_MAX, &content), nullptr);
  quorvel_pool_destroy(pool);
}

TEST_F(ArenaPoolTest, RecordWithContentInAnArena) {
  QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(sizeof(QuorvelPool) + 64), 1);
  ASSERT_NE(pool, nullptr);
  char *content = nullptr;
  char *record = static_cast<char *>(quorvel_pool_alloc_node_with_content(pool, 12, 16, &content));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(content, record + 16);
  std::memset(content, 'a', 17);
  // 32 bytes left: a 24-byte record with 8 bytes of content needs 40.
  record = static_cast<char *>(quorvel_pool_alloc_node_with_content(pool, 24, 8, &content));
  ASSERT_NE(record, nullptr);
  // When the pair does not fit together, the content gets a place of its own and no longer follows
  // the record, so callers must use the returned content pointer.
  EXPECT_NE(content, record + 24);
  EXPECT_EQ(pool->arena->overflowed, 1);
  std::memset(content, 'b', 9);
  quorvel_pool_destroy(pool);
}

TEST_F(PagePoolTest, CopiesAndInterning) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  EXPECT_STREQ(quorvel_pool_strdup(pool, "name"), "name");
  EXPECT_STREQ(quorvel_pool_strndup(pool, "name", 2), "na");
  EXPECT_EQ(quorvel_pool_strdup(pool, nullptr), nullptr);
  EXPECT_EQ(quorvel_pool_strdup(nullptr, "x"), nullptr);

  // Both views show the same four letters at different addresses, and the first is followed by a
  // dash rather than a terminator. Interning must therefore compare by content and length and end
  // the copy itself.
  const char bytes[] = "item-item";
  QuorvelStringView first{bytes, 4};
  QuorvelStringView second{bytes + 5, 4};
  char *a = quorvel_pool_intern_string(pool, first);
  char *b = quorvel_pool_intern_string(pool, second);
  EXPECT_STREQ(a, "item");
  EXPECT_STREQ(b, "item");
  EXPECT_NE(a, b);  // no intern table: fresh copies

  // The test installs the table itself; before this the pool had none and made a new copy each
  // time.
  pool->intern_table = quorvel_hash_table_create(128, pool);
  ASSERT_NE(pool->intern_table, nullptr);
  a = quorvel_pool_intern_string(pool, first);
  b = quorvel_pool_intern_string(pool, second);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "item");
  // The first call misses and stores its copy, and the second finds it. The counters are read
  // before the lookup of the shorter string below, which would add to them.
  EXPECT_EQ(pool->intern_table->miss_count, 1u);
  EXPECT_EQ(pool->intern_table->hit_count, 1u);
  EXPECT_EQ(pool->intern_table->entry_count, 1u);
  EXPECT_NE(quorvel_pool_intern_string(pool, QuorvelStringView{"ite", 3}), a);

  // Empty and null views and a null pool all give null, with a table installed.
  EXPECT_EQ(quorvel_pool_intern_string(pool, QuorvelStringView{bytes, 0}), nullptr);
  EXPECT_EQ(quorvel_pool_intern_string(pool, QuorvelStringView{nullptr, 3}), nullptr);
  EXPECT_EQ(quorvel_pool_intern_string(nullptr, first), nullptr);
  quorvel_pool_destroy(pool);
  quorvel_pool_destroy(nullptr);
}

}  // namespace
