// Blocks go back to the allocator they came from, whatever hooks are in
// force when they are released, and hook blocks never enter the caches.
#include <cstdlib>
#include <cstring>

#include "pool_fixture.h"
#include "quorvel.h"

namespace {

// Sixteen bytes leave room for the 8-byte marker and keep the returned pointer on the 16-byte
// boundary that malloc gives on 64-bit platforms.
constexpr size_t kPrefix = 16;
constexpr uint64_t kMagic = 0x51564F4F4B424C4Bu;

thread_local long t_allocs = 0;
thread_local long t_frees = 0;

// Hooks whose blocks start 16 bytes into a malloc block: handing one to the
// runtime free, or a runtime block to this free, is caught at once.
void *offset_alloc(size_t size) {
  char *base = static_cast<char *>(std::malloc(size + kPrefix));
  if (!base) return nullptr;
  std::memcpy(base, &kMagic, sizeof kMagic);
  ++t_allocs;
  return base + kPrefix;
}

// Takes only non-null pointers that offset_alloc returned: it steps back to the real malloc block
// and aborts unless the marker is there. The marker is wiped before the free so that a stale one
// is not mistaken for a live block.
void offset_free(void *block) {
  char *base = static_cast<char *>(block) - kPrefix;
  uint64_t magic;
  std::memcpy(&magic, base, sizeof magic);
  if (magic != kMagic) std::abort();
  std::memset(base, 0, sizeof magic);
  ++t_frees;
  std::free(base);
}

// Returns the malloc pointer unshifted, so the runtime free can take the block when no
// deallocation hook goes with it.
void *plain_alloc(size_t size) {
  ++t_allocs;
  return std::malloc(size);
}

class BlockOriginTest : public PoolCachesTest {
 protected:
  void SetUp() override {
    // The base empties the caches first; zeroing the counters afterwards keeps those releases out
    // of the counts.
    PoolCachesTest::SetUp();
    t_allocs = 0;
    t_frees = 0;
  }
  void TearDown() override {
    // Hooks go before the base cleanup, also after an ASSERT that left the test early, so none of
    // them reaches the next test.
    quorvel_set_memory_management_functions(nullptr, nullptr);
    PoolCachesTest::TearDown();
  }
  static void SetHooks() { quorvel_set_memory_management_functions(offset_alloc, offset_free); }
  static void ClearHooks() { quorvel_set_memory_management_functions(nullptr, nullptr); }
  static void ExpectCachesEmpty() {
    RetainStats retained = retain_stats();
    EXPECT_EQ(retained.small_count, 0u);
    EXPECT_EQ(retained.process_count, 0u);
    EXPECT_EQ(pool_recycle_stats(RecycleList::kPoolHeaders).count, 0u);
    EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).count, 0u);
  }
};

TEST_F(BlockOriginTest, HookArenaPoolGoesBackToItsHookAfterTheHooksAreCleared) {
  // The two capacities lead to different caches on release: 1000 bytes to the thread's small part,
  // 1 MiB to the process part.
  for (size_t capacity : {size_t{1000}, size_t{1} << 20}) {
    SCOPED_TRACE(capacity);
    t_allocs = t_frees = 0;
    SetHooks();
    QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(capacity), 1);
    ASSERT_NE(pool, nullptr);
    // The pool header already took part of the arena, so a request for the full capacity cannot
    // fit. With the arena block that makes three allocations.
    EXPECT_NE(quorvel_pool_alloc(pool, capacity), nullptr);  // large block + record
    EXPECT_EQ(t_allocs, 3);
    ClearHooks();
    quorvel_pool_destroy(pool);
    EXPECT_EQ(t_frees, 3);
    ExpectCachesEmpty();
  }
}

TEST_F(BlockOriginTest, HookPagePoolGoesBackToItsHookAfterTheHooksAreCleared) {
  SetHooks();
  QuorvelPool *pool = quorvel_pool_create_with_page_size(8192);
  ASSERT_NE(pool, nullptr);
  // The current page is the second one, so this leaves 192 of its 8192 bytes. The 20000-byte
  // request gets its own block with its record carved from that rest, and the next 8000 bytes need
  // a third page.
  EXPECT_NE(quorvel_pool_alloc(pool, 8000), nullptr);
  EXPECT_NE(quorvel_pool_alloc(pool, 20000), nullptr);
  EXPECT_NE(quorvel_pool_alloc(pool, 8000), nullptr);
  EXPECT_EQ(t_allocs, 4);  // header, second page, large block, third page
  ClearHooks();
  quorvel_pool_destroy(pool);
  EXPECT_EQ(t_frees, 4);
  ExpectCachesEmpty();
}

TEST_F(BlockOriginTest, RuntimeBlocksReleasedUnderAHookUseTheRuntimeFree) {
  QuorvelPool *arena_pool = quorvel_pool_create_in_arena(quorvel_arena_create(4096), 1);
  QuorvelPool *big_arena_pool = quorvel_pool_create_in_arena(quorvel_arena_create(size_t{1} << 20), 1);
  QuorvelPool *page_pool = quorvel_pool_create_with_page_size(8192);
  ASSERT_NE(arena_pool, nullptr);
  ASSERT_NE(big_arena_pool, nullptr);
  ASSERT_NE(page_pool, nullptr);
  EXPECT_NE(quorvel_pool_alloc(arena_pool, 8192), nullptr);
  SetHooks();
  quorvel_pool_destroy(arena_pool);
  quorvel_pool_destroy(big_arena_pool);
  quorvel_pool_destroy(page_pool);
  // A runtime block passed to offset_free would abort on the missing marker; the zero count also
  // shows that the hook was not called at all.
  EXPECT_EQ(t_frees, 0);
  ExpectCachesEmpty();
}

TEST_F(BlockOriginTest, CachesAreBypassedWhileAHookIsSet) {
  void *small = nullptr;
  void *large = nullptr;
  BlockRelease release = nullptr;
  small = pool_block_obtain(1000, &release);
  large = pool_block_obtain(size_t{1} << 20, &release);
  retain_give(small, 1000, nullptr);
  retain_give(large, size_t{1} << 20, nullptr);
  quorvel_pool_destroy(quorvel_pool_create_with_page_size(4096));
  ASSERT_EQ(pool_recycle_stats(RecycleList::kPoolHeaders).count, 1u);

  SetHooks();
  size_t real = 0;
  // Without the hook both requests would hit: 1000 matches the small block exactly, and 1000000
  // fits in the retained 1048576 bytes.
  EXPECT_EQ(retain_take(1000, &real), nullptr);
  EXPECT_EQ(retain_take(1000000, &real), nullptr);
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(t_allocs, 1);  // a fresh header, not the recycled one
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPoolHeaders).count, 1u);
  quorvel_pool_destroy(pool);
  EXPECT_EQ(t_frees, 1);
  ClearHooks();
  // The retained blocks outlast the hook and are served again once it is gone. Taking them makes
  // the test their owner, hence the two releases below.
  EXPECT_EQ(retain_take(1000, &real), small);
  EXPECT_EQ(retain_take(1000000, &real), large);
  pool_block_release(small, nullptr);
  pool_block_release(large, nullptr);
}

TEST_F(BlockOriginTest, BlockOfAnAllocationHookAloneIsNeverCached) {
  quorvel_set_memory_management_functions(plain_alloc, nullptr);
  QuorvelArena *arena = quorvel_arena_create(1000);
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(arena, nullptr);
  ASSERT_NE(pool, nullptr);
  // One block for the arena and one for the pool, whose only page sits behind its header.
  EXPECT_EQ(t_allocs, 2);
  ClearHooks();
  quorvel_arena_release(arena);
  quorvel_pool_destroy(pool);
  ExpectCachesEmpty();
}

TEST_F(BlockOriginTest, BlockOfADeallocationHookAloneIsARuntimeBlock) {
  quorvel_set_memory_management_functions(nullptr, offset_free);
  QuorvelArena *arena = quorvel_arena_create(1000);
  ASSERT_NE(arena, nullptr);
  // A null release marks a runtime block: the origin follows the allocation hook, and offset_free
  // would abort on this block.
  EXPECT_EQ(arena->release, nullptr);
  quorvel_arena_release(arena);  // not cached while a hook is set
  EXPECT_EQ(t_frees, 0);
  ExpectCachesEmpty();
}

}  // namespace
