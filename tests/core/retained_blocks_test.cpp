#include <cstdlib>
#include <cstring>
#include <thread>

#include "pool_fixture.h"

namespace {

constexpr size_t kMiB = 1048576;

using RetainedBlocksTest = PoolCachesTest;

// A fresh block of the runtime allocator, as the caches accept it (not one
// the caches hold: pool_block_obtain would hand back a block given before).
void *runtime_block(size_t size) {
  void *block = std::malloc(size);
  EXPECT_NE(block, nullptr);
  return block;
}

TEST_F(RetainedBlocksTest, SmallBlocksAreReusedOnlyForTheExactSize) {
  void *block = runtime_block(100000);
  ASSERT_NE(block, nullptr);
  retain_give(block, 100000, nullptr);
  EXPECT_EQ(retain_stats().small_count, 1u);
  size_t real = 0;
  EXPECT_EQ(retain_take(99999, &real), nullptr);
  EXPECT_EQ(retain_take(100001, &real), nullptr);
  EXPECT_EQ(retain_take(100000, &real), block);
  EXPECT_EQ(real, 100000u);
  EXPECT_EQ(retain_stats().small_count, 0u);
  retain_give(block, 100000, nullptr);
}

TEST_F(RetainedBlocksTest, SmallPartHoldsEightBlocksAndTwoMiB) {
  for (int i = 0; i < 9; ++i) retain_give(runtime_block(1000), 1000, nullptr);
  EXPECT_EQ(retain_stats().small_count, 8u);
  retain_release_thread_blocks();
  for (int i = 0; i < 9; ++i) retain_give(runtime_block(250000), 250000, nullptr);
  EXPECT_EQ(retain_stats().small_count, 8u);
  EXPECT_EQ(retain_stats().small_bytes, 2000000u);
  retain_release_thread_blocks();
  retain_give(runtime_block(262143), 262143, nullptr);
  EXPECT_EQ(retain_stats().small_count, 1u);
}

TEST_F(RetainedBlocksTest, LargeBlockServesABiggerRequestOnAnotherThread) {
  void *block = runtime_block(kMiB);
  ASSERT_NE(block, nullptr);
  retain_give(block, kMiB, nullptr);
  void *taken = nullptr;
  size_t real = 0;
  std::thread other([&] { taken = retain_take(300000, &real); });
  other.join();
  EXPECT_EQ(taken, block);
  EXPECT_EQ(real, kMiB);
  EXPECT_EQ(retain_stats().process_count, 0u);
  retain_give(taken, real, nullptr);
  EXPECT_EQ(retain_stats().process_count, 1u);
}

TEST_F(RetainedBlocksTest, ProcessPartKeepsFourBlocksWithinNinetySixMiB) {
  for (int i = 0; i < 5; ++i) retain_give(runtime_block(kMiB), kMiB, nullptr);
  EXPECT_EQ(retain_stats().process_count, 4u);
  EXPECT_EQ(retain_stats().process_bytes, 4 * kMiB);
  retain_release_process_blocks();

  for (int i = 0; i < 3; ++i) retain_give(runtime_block(40 * kMiB), 40 * kMiB, nullptr);
  EXPECT_EQ(retain_stats().process_count, 2u);
  retain_give(runtime_block(16 * kMiB), 16 * kMiB, nullptr);  // exactly 96 MiB
  EXPECT_EQ(retain_stats().process_bytes, 96 * kMiB);
  EXPECT_EQ(retain_take(41 * kMiB, nullptr), nullptr);
  retain_release_process_blocks();
  EXPECT_EQ(retain_stats().process_count, 0u);
  EXPECT_EQ(retain_stats().process_bytes, 0u);
}

// A full process part makes room for a new block by dropping the one given
// longest ago, and a request takes the smallest block that holds it: the
// blocks of the current work (of one size, say) stay, whatever filled the
// part before.
TEST_F(RetainedBlocksTest, NewBlocksDisplaceTheOldestAndRequestsTakeTheBestFit) {
  for (size_t mib = 1; mib <= 5; ++mib) retain_give(runtime_block(mib * kMiB), mib * kMiB, nullptr);
  EXPECT_EQ(retain_stats().process_count, 4u);
  EXPECT_EQ(retain_stats().process_bytes, 14 * kMiB);  // 2 + 3 + 4 + 5
  size_t real = 0;
  void *taken = retain_take(kMiB + 1, &real);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(real, 2 * kMiB);
  retain_give(taken, real, nullptr);
  // Over the byte limit: as many of the oldest go as the new block needs.
  retain_give(runtime_block(90 * kMiB), 90 * kMiB, nullptr);
  EXPECT_EQ(retain_stats().process_count, 2u);  // 2 MiB (given last) and 90 MiB
  EXPECT_EQ(retain_stats().process_bytes, 92 * kMiB);
  retain_release_process_blocks();
}

TEST_F(RetainedBlocksTest, ArenasReuseRetainedBlocks) {
  QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(5000), 1);
  ASSERT_NE(pool, nullptr);
  void *block = pool->arena->block;
  quorvel_pool_destroy(pool);
  EXPECT_EQ(retain_stats().small_count, 1u);
  QuorvelArena *again = quorvel_arena_create(5000);
  EXPECT_EQ(again, block);
  quorvel_arena_release(again);

  QuorvelArena *big = quorvel_arena_create(kMiB);
  ASSERT_NE(big, nullptr);
  quorvel_arena_release(big);
  QuorvelArena *reused = quorvel_arena_create(300000);
  EXPECT_EQ(reused, big);
  EXPECT_EQ(reused->capacity, kMiB);
  EXPECT_EQ(reused->used, 0u);
  quorvel_arena_release(reused);
}

TEST_F(RetainedBlocksTest, PagePoolsRecycleHeadersAndPages) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(8192);
  ASSERT_NE(pool, nullptr);
  PoolPage *second = pool->current_page;
  quorvel_pool_destroy(pool);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPoolHeaders).count, 1u);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).count, 1u);

  QuorvelPool *again = quorvel_pool_create_with_page_size(8192);
  EXPECT_EQ(again, pool);
  EXPECT_EQ(again->current_page, second);
  EXPECT_EQ(again->current_page->used, 0u);
  EXPECT_EQ(again->page_count, 2u);
  // Another size does not take them.
  QuorvelPool *other = quorvel_pool_create_with_page_size(4096);
  EXPECT_NE(other, pool);
  quorvel_pool_destroy(other);
  quorvel_pool_destroy(again);

  pool_release_thread_recycle_lists();
  for (RecycleList list : {RecycleList::kPoolHeaders, RecycleList::kPages}) {
    PoolRecycleStats stats = pool_recycle_stats(list);
    EXPECT_EQ(stats.count, 0u);
    EXPECT_EQ(stats.limit, 0u);
    EXPECT_EQ(stats.misses, 0u);
  }
}

TEST_F(RetainedBlocksTest, RecycleListLimitFollowsMisses) {
  // Each miss on taking raises the limit by one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pool_recycle_take(RecycleList::kPages, 64), nullptr);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).limit, 3u);
  void *oldest = runtime_block(64);
  pool_recycle_give(RecycleList::kPages, oldest, 64, nullptr);
  for (int i = 0; i < 2; ++i) pool_recycle_give(RecycleList::kPages, runtime_block(64), 64, nullptr);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).count, 3u);

  // A full list releases what it is given and counts misses; at the limit
  // it shrinks by one and lets its oldest entry go.
  for (int i = 0; i < 2; ++i) pool_recycle_give(RecycleList::kPages, runtime_block(64), 64, nullptr);
  PoolRecycleStats stats = pool_recycle_stats(RecycleList::kPages);
  EXPECT_EQ(stats.misses, 2u);
  EXPECT_EQ(stats.count, 3u);
  pool_recycle_give(RecycleList::kPages, runtime_block(64), 64, nullptr);
  stats = pool_recycle_stats(RecycleList::kPages);
  EXPECT_EQ(stats.limit, 2u);
  EXPECT_EQ(stats.count, 2u);
  // The limit stays at 2 however many misses follow.
  for (int i = 0; i < 4; ++i) pool_recycle_give(RecycleList::kPages, runtime_block(64), 64, nullptr);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).limit, 2u);
  // The remaining entries are the newer ones; a hit resets the misses.
  void *taken = pool_recycle_take(RecycleList::kPages, 64);
  EXPECT_NE(taken, nullptr);
  EXPECT_NE(taken, oldest);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).misses, 0u);
  pool_block_release(taken, nullptr);
  EXPECT_EQ(pool_recycle_take(RecycleList::kPages, 65), nullptr);
}

TEST_F(RetainedBlocksTest, ThreadCachesAreReleasedWhenTheThreadEnds) {
  // Leak checking in the sanitizer build catches blocks left behind.
  std::thread worker([] {
    retain_give(runtime_block(1000), 1000, nullptr);
    quorvel_pool_destroy(quorvel_pool_create_with_page_size(8192));
    EXPECT_EQ(retain_stats().small_count, 1u);
    EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).count, 1u);
  });
  worker.join();
}

}  // namespace
