// Large runtime blocks (past the block cache's range) and the hook family
// without hooks: a run that frees its large blocks finds them again on the
// next run instead of asking glibc, whose large requests first merge every
// small free chunk another library left behind.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory/alloc.h"
#include "core/memory/block_cache.h"
#include "core/memory/settings.h"
#include "pool_fixture.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

class RuntimeLargeBlocksTest : public PoolCachesTest {
 protected:
  void SetUp() override {
    PoolCachesTest::SetUp();
    qv::block_cache_release_thread();
  }
  void TearDown() override {
    qv::block_cache_release_thread();
    PoolCachesTest::TearDown();
  }
};

void fill(void *block, size_t size, unsigned seed) {
  auto *bytes = static_cast<unsigned char *>(block);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + seed) >> 3);
}

// The index of the first byte that differs from fill's pattern, or size.
size_t first_wrong(const void *block, size_t size, unsigned seed) {
  const auto *bytes = static_cast<const unsigned char *>(block);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != static_cast<unsigned char>((i * 131 + seed) >> 3)) return i;
  return size;
}

TEST_F(RuntimeLargeBlocksTest, AFreedLargeBlockServesTheNextRequestUpToHalfItsSize) {
  void *block = qv::rt_alloc(3 * kMiB);
  ASSERT_NE(block, nullptr);
  qv::rt_free(block);
  EXPECT_EQ(retain_stats().process_count, 1u);
  // Too small for it: a request of less than half the block's size does
  // not hold a 3 MiB block for itself.
  void *small = qv::rt_alloc(kMiB);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, block);
  EXPECT_EQ(qv::rt_alloc(2 * kMiB), block);
  qv::rt_free(small);
  qv::rt_free(block);
}

TEST_F(RuntimeLargeBlocksTest, CallocZeroesAKeptBlock) {
  auto *dirty = static_cast<unsigned char *>(qv::rt_alloc(kMiB));
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xCD, kMiB);
  qv::rt_free(dirty);
  auto *zeroed = static_cast<unsigned char *>(qv::rt_calloc(kMiB / 8, 8));
  ASSERT_EQ(zeroed, dirty);
  for (size_t i = 0; i < kMiB; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  qv::rt_free(zeroed);
}

// Realloc through kept blocks, in-place holds and cached classes keeps the
// bytes both ways: growth into a kept block, a trim from a large block to a
// cached class (the large block is kept, not split), a trim that stays.
TEST_F(RuntimeLargeBlocksTest, ReallocKeepsTheBytesThroughKeptBlocks) {
  // Blocks of several sizes kept before the walk.
  for (size_t size : {kMiB, 3 * kMiB, 6 * kMiB}) qv::rt_free(qv::rt_alloc(size));
  const size_t steps[] = {4000, 300000, 700000, 2 * kMiB, 5 * kMiB, 3 * kMiB, 2 * kMiB + 5, 120000, 600, 8 * kMiB, 50};
  void *block = nullptr;
  size_t size = 0;
  unsigned seed = 0;
  for (size_t next : steps) {
    void *moved = qv::rt_realloc(block, next);
    ASSERT_NE(moved, nullptr) << next;
    ASSERT_GE(malloc_usable_size(moved), next);
    const size_t kept = size < next ? size : next;
    ASSERT_EQ(first_wrong(moved, kept, seed), kept) << size << " -> " << next;
    block = moved;
    size = next;
    fill(block, size, ++seed);
  }
  qv::rt_free(block);
}

TEST_F(RuntimeLargeBlocksTest, ATrimIntoTheCachedRangeKeepsTheLargeBlock) {
  void *large = qv::rt_alloc(4 * kMiB);
  ASSERT_NE(large, nullptr);
  fill(large, 100000, 7);
  void *trimmed = qv::rt_realloc(large, 100000);
  ASSERT_NE(trimmed, nullptr);
  EXPECT_NE(trimmed, large);
  EXPECT_EQ(first_wrong(trimmed, 100000, 7), 100000u);
  EXPECT_EQ(retain_stats().process_count, 1u);
  EXPECT_EQ(qv::rt_alloc(4 * kMiB), large);
  qv::rt_free(large);
  qv::rt_free(trimmed);
}

// Without hooks the hook family's blocks come from, and go back to, the
// runtime family's caches; with a hook set nothing is kept.
TEST_F(RuntimeLargeBlocksTest, HookBlocksWithoutHooksAreReusedAndWithHooksAreNot) {
  void *middle = qv::hook_alloc(65536);
  void *large = qv::hook_alloc(2 * kMiB);
  ASSERT_NE(middle, nullptr);
  ASSERT_NE(large, nullptr);
  qv::hook_free(middle);
  qv::hook_free(large);
  EXPECT_EQ(qv::hook_alloc(65536), middle);
  EXPECT_EQ(qv::hook_alloc(2 * kMiB), large);
  qv::hook_free(middle);
  qv::hook_free(large);

  static int hook_frees = 0;
  hook_frees = 0;
  quorvel_set_memory_management_functions(
      [](size_t size) { return std::malloc(size); },
      [](void *block) {
        ++hook_frees;
        std::free(block);
      });
  void *hooked = qv::hook_alloc(2 * kMiB);
  ASSERT_NE(hooked, nullptr);
  qv::hook_free(hooked);
  EXPECT_EQ(hook_frees, 1);
  // A runtime block freed while a hook is set is not kept either.
  const uint64_t kept_before = retain_stats().process_count;
  qv::rt_free(qv::rt_alloc(2 * kMiB));
  EXPECT_EQ(retain_stats().process_count, kept_before);
  quorvel_set_memory_management_functions(nullptr, nullptr);
}

// The allocation-failure countdown reaches requests a kept block serves.
TEST_F(RuntimeLargeBlocksTest, AnArmedFailureFailsAKeptBlockRequest) {
  qv::rt_free(qv::rt_alloc(2 * kMiB));
  ASSERT_EQ(retain_stats().process_count, 1u);
  qv::fault_injection_arm(1);
  EXPECT_EQ(qv::rt_alloc(2 * kMiB), nullptr);
  qv::fault_injection_arm(1);
  EXPECT_EQ(qv::hook_alloc(2 * kMiB), nullptr);
  qv::fault_injection_arm(0);
  EXPECT_EQ(retain_stats().process_count, 1u);
}

}  // namespace
