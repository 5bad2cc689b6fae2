// The thread's cache of middle-sized runtime blocks, through the runtime
// allocation family that uses it.
#include <malloc.h>

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/alloc.h"
#include "core/memory/block_cache.h"

namespace {

class BlockCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { qv::block_cache_release_thread(); }
  void TearDown() override { qv::block_cache_release_thread(); }
};

TEST_F(BlockCacheTest, RequestsRoundUpToTheirClassWithinTheRange) {
  const struct {
    size_t request, class_size;
  } cases[] = {
      {0, 0},          {1023, 0},       {1024, 1024},     {1025, 1280},     {1536, 1536},
      {1537, 1792},    {2047, 2048},    {3000, 3072},     {100000, 114688}, {229377, 262144},
      {262144, 262144}, {262145, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(qv::block_cache_class_size(c.request), c.class_size) << c.request;
}

TEST_F(BlockCacheTest, AFreedBlockServesItsClassAndNoLargerOne) {
  void *block = qv::rt_alloc(5000);  // class 5120
  ASSERT_NE(block, nullptr);
  EXPECT_GE(malloc_usable_size(block), 5120u);
  qv::rt_free(block);
  void *larger = qv::rt_alloc(6000);
  EXPECT_NE(larger, block);
  EXPECT_EQ(qv::rt_alloc(4700), block);  // the same class
  qv::rt_free(larger);
  qv::rt_free(block);
}

TEST_F(BlockCacheTest, ARecycledBlockIsZeroedForCalloc) {
  auto *dirty = static_cast<unsigned char *>(qv::rt_alloc(4096));
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xAB, 4096);
  qv::rt_free(dirty);
  auto *zeroed = static_cast<unsigned char *>(qv::rt_calloc(1024, 4));
  ASSERT_EQ(zeroed, dirty);
  for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  qv::rt_free(zeroed);
}

// Growth and shrinking across the classes and out of the range keep the
// bytes; a large block shrunk into the range is trimmed to its class.
TEST_F(BlockCacheTest, ReallocKeepsTheBytesAcrossClassesAndBounds) {
  const size_t steps[] = {100, 1024, 1500, 70000, 262144, 600000, 200000, 3000, 50};
  auto *block = static_cast<unsigned char *>(qv::rt_realloc(nullptr, steps[0]));
  ASSERT_NE(block, nullptr);
  size_t filled = steps[0];
  for (size_t i = 0; i < filled; ++i) block[i] = static_cast<unsigned char>(i * 7);
  for (size_t step : steps) {
    block = static_cast<unsigned char *>(qv::rt_realloc(block, step));
    ASSERT_NE(block, nullptr) << step;
    ASSERT_GE(malloc_usable_size(block), step);
    const size_t kept = filled < step ? filled : step;
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7)) << step << " at " << i;
    for (size_t i = kept; i < step; ++i) block[i] = static_cast<unsigned char>(i * 7);
    filled = step;
    if (const size_t class_size = qv::block_cache_class_size(step)) {
      EXPECT_LE(malloc_usable_size(block), 2 * class_size + 64) << step;
    }
  }
  qv::rt_free(block);
}

TEST_F(BlockCacheTest, AClassKeepsEightBlocks) {
  std::vector<void *> blocks;
  for (int i = 0; i < 9; ++i) blocks.push_back(qv::rt_alloc(2048));
  for (void *b : blocks) qv::rt_free(b);
  int served = 0;
  while (void *b = qv::block_cache_take(2048)) {
    ++served;
    std::free(b);
  }
  EXPECT_EQ(served, 8);
}

TEST_F(BlockCacheTest, AnArmedFailureFailsEvenWhenABlockIsKept) {
  qv::rt_free(qv::rt_alloc(8192));
  qv::fault_injection_arm(1);
  EXPECT_EQ(qv::rt_alloc(8192), nullptr);
  EXPECT_TRUE(qv::fault_injection_fired());
  qv::fault_injection_arm(1);
  EXPECT_EQ(qv::rt_calloc(2, 4096), nullptr);
  qv::fault_injection_arm(1);
  void *small = std::malloc(16);
  EXPECT_EQ(qv::rt_realloc(small, 8192), nullptr);  // the block stays the caller's
  std::free(small);
  qv::fault_injection_arm(0);
}

// Blocks kept by a thread are freed when it exits (the leak check of the
// sanitizer build sees any that are not); blocks freed there are another
// thread's to keep.
TEST_F(BlockCacheTest, AThreadsBlocksGoWithIt) {
  void *mine = qv::rt_alloc(3000);
  std::thread other([mine] {
    qv::rt_free(mine);
    for (int i = 0; i < 20; ++i) qv::rt_free(qv::rt_alloc(1024 + 4096 * static_cast<size_t>(i)));
  });
  other.join();
  EXPECT_EQ(qv::block_cache_take(3000), nullptr);
}

}  // namespace
