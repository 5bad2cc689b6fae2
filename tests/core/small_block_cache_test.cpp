// The thread's cache of small runtime blocks, through the runtime
// allocation family that uses it: a freed block serves the next request of
// its class on the thread, so that a run repeated on a thread takes its
// strings and buffers from its own earlier blocks.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/alloc.h"
#include "core/memory/block_cache.h"
#include "core/memory/small_block_cache.h"

namespace {

class SmallBlockCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::small_block_release_thread();
    qv::block_cache_release_thread();
  }
  void TearDown() override {
    qv::fault_injection_arm(0);
    qv::small_block_release_thread();
    qv::block_cache_release_thread();
  }
};

TEST_F(SmallBlockCacheTest, RequestsRoundUpToGlibcChunkClasses) {
  const struct {
    size_t request, class_size;
  } cases[] = {
      {0, 0},     {1, 24},    {24, 24},   {25, 40},   {40, 40},     {41, 56},
      {100, 104}, {500, 504}, {1000, 1000}, {1001, 1016}, {1016, 1016}, {1017, 0}, {1024, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(qv::small_block_class_size(c.request), c.class_size) << c.request;
}

// Every size of the range, fresh and recycled: the block holds the request
// (the sanitizer build sees a write past it), is aligned as malloc's, and
// a recycled block holds what its new owner writes.
TEST_F(SmallBlockCacheTest, EverySizeHoldsItsRequestAlignedFreshAndRecycled) {
  for (int round = 0; round < 2; ++round) {
    std::vector<unsigned char *> blocks;
    for (size_t size = 1; size <= qv::kSmallBlockMostUsable; ++size) {
      auto *block = static_cast<unsigned char *>(qv::rt_alloc(size));
      ASSERT_NE(block, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
      EXPECT_GE(malloc_usable_size(block), size);
      std::memset(block, static_cast<int>(size & 0xFF), size);
      blocks.push_back(block);
    }
    for (size_t size = 1; size <= blocks.size(); ++size) {
      const unsigned char *block = blocks[size - 1];
      for (size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], static_cast<unsigned char>(size & 0xFF)) << size;
    }
    // glibc may hand out a chunk a step larger than asked for: one past
    // the range goes to the cache of its own size.
    size_t in_range = 0;
    for (unsigned char *block : blocks) in_range += malloc_usable_size(block) <= qv::kSmallBlockMostUsable;
    EXPECT_GE(in_range, blocks.size() - 2);
    const size_t kept_before = qv::small_block_kept_count();
    for (unsigned char *block : blocks) qv::rt_free(block);
    EXPECT_EQ(qv::small_block_kept_count() - kept_before, in_range) << "round " << round;
  }
}

TEST_F(SmallBlockCacheTest, AFreedBlockServesItsClassLastInFirstOut) {
  void *first = qv::rt_alloc(30);
  void *second = qv::rt_alloc(40);  // the same class (40)
  void *other = qv::rt_alloc(200);
  ASSERT_TRUE(first && second && other);
  qv::rt_free(first);
  qv::rt_free(second);
  void *next_class = qv::rt_alloc(56);
  EXPECT_NE(next_class, second);  // the next class up finds none of them
  qv::rt_free(next_class);
  qv::small_block_release_thread();
  first = qv::rt_alloc(33);
  second = qv::rt_alloc(33);
  qv::rt_free(first);
  qv::rt_free(second);
  EXPECT_EQ(qv::rt_alloc(25), second);
  EXPECT_EQ(qv::rt_alloc(40), first);
  qv::rt_free(first);
  qv::rt_free(second);
  qv::rt_free(other);
}

// Every class: a block left dirty and freed is the one calloc hands out
// next, zeroed over the whole request.
TEST_F(SmallBlockCacheTest, ARecycledBlockIsZeroedForCallocInEveryClass) {
  for (size_t size = 8; size <= qv::kSmallBlockMostUsable; size += 16) {
    auto *dirty = static_cast<unsigned char *>(qv::rt_alloc(size));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, size);
    const bool kept = malloc_usable_size(dirty) <= qv::kSmallBlockMostUsable;
    qv::rt_free(dirty);
    auto *zeroed = static_cast<unsigned char *>(qv::rt_calloc(size, 1));
    ASSERT_NE(zeroed, nullptr);
    if (kept) {
      EXPECT_EQ(zeroed, dirty) << size;
    }
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(zeroed[i], 0) << size << " at " << i;
    qv::rt_free(zeroed);
  }
}

// The countdown counts requests the cache serves as well: the n-th request
// fails whether or not a block is kept, and the kept block stays for later.
TEST_F(SmallBlockCacheTest, TheFailureCountdownCountsServedRequests) {
  std::vector<void *> kept;
  for (int i = 0; i < 4; ++i) kept.push_back(qv::rt_alloc(64));
  for (void *b : kept) qv::rt_free(b);
  ASSERT_EQ(qv::small_block_kept_count(), 4u);
  qv::fault_injection_arm(3);
  void *a = qv::rt_alloc(64);
  void *b = qv::rt_calloc(8, 8);
  EXPECT_EQ(qv::rt_alloc(64), nullptr);
  EXPECT_TRUE(qv::fault_injection_fired());
  EXPECT_EQ(qv::fault_injection_counted(), 3);
  EXPECT_TRUE(a && b);
  EXPECT_EQ(qv::small_block_kept_count(), 2u);
  qv::fault_injection_arm(1);
  EXPECT_EQ(qv::rt_calloc(1, 64), nullptr);
  qv::fault_injection_arm(0);
  qv::rt_free(a);
  qv::rt_free(b);
  EXPECT_EQ(qv::small_block_kept_count(), 4u);
}

// Growth from a small block into the middle range and back keeps the
// bytes, and the block each step leaves is kept by the cache of its size.
TEST_F(SmallBlockCacheTest, ReallocKeepsTheBytesAcrossTheSmallAndMiddleRanges) {
  const size_t steps[] = {8, 24, 25, 300, 1016, 1017, 5000, 600, 17, 1};
  auto *block = static_cast<unsigned char *>(qv::rt_alloc(steps[0]));
  ASSERT_NE(block, nullptr);
  size_t filled = steps[0];
  for (size_t i = 0; i < filled; ++i) block[i] = static_cast<unsigned char>(i * 13 + 1);
  for (size_t step : steps) {
    block = static_cast<unsigned char *>(qv::rt_realloc(block, step));
    ASSERT_NE(block, nullptr) << step;
    ASSERT_GE(malloc_usable_size(block), step);
    const size_t kept = filled < step ? filled : step;
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(block[i], static_cast<unsigned char>(i * 13 + 1)) << step << " at " << i;
    for (size_t i = kept; i < step; ++i) block[i] = static_cast<unsigned char>(i * 13 + 1);
    filled = step;
  }
  qv::rt_free(block);
}

// A block trimmed to a smaller class moves to a block of that class, so
// that a loop that grows, trims and frees keeps a fixed number of blocks
// (a block trimmed in place would join the smaller class on every round
// and the cache would fill up to its bounds).
TEST_F(SmallBlockCacheTest, TrimmingLoopsKeepAFixedNumberOfBlocks) {
  const struct {
    size_t from, to;
  } cases[] = {{500, 20}, {1016, 100}, {4000, 200}, {300, 1}};
  for (const auto &c : cases) {
    qv::small_block_release_thread();
    for (int round = 0; round < 1000; ++round) {
      auto *block = static_cast<char *>(qv::rt_alloc(c.from));
      ASSERT_NE(block, nullptr);
      std::memset(block, 'a' + round % 26, c.from);
      block = static_cast<char *>(qv::rt_realloc(block, c.to));
      ASSERT_NE(block, nullptr);
      ASSERT_EQ(block[c.to - 1], 'a' + round % 26);
      qv::rt_free(block);
    }
    EXPECT_LE(qv::small_block_kept_count(), 2u) << c.from << " to " << c.to;
  }
}

// What a thread keeps is bounded in blocks per class and in bytes; the
// blocks past either bound go back to the C allocator.
TEST_F(SmallBlockCacheTest, AThreadKeepsNoMoreThanItsBounds) {
  std::vector<void *> blocks;
  for (size_t i = 0; i < qv::kSmallBlocksPerClass + 100; ++i) blocks.push_back(qv::rt_alloc(16));
  for (void *b : blocks) qv::rt_free(b);
  size_t served = 0;
  while (void *b = qv::small_block_take(24)) {
    ++served;
    std::free(b);
  }
  EXPECT_EQ(served, qv::kSmallBlocksPerClass);

  qv::small_block_release_thread();
  blocks.clear();
  for (size_t i = 0; i < qv::kSmallBlockThreadBytes / 1000 + 100; ++i) blocks.push_back(qv::rt_alloc(1000));
  for (void *b : blocks) qv::rt_free(b);
  EXPECT_LE(qv::small_block_kept_bytes(), qv::kSmallBlockThreadBytes);
  EXPECT_GT(qv::small_block_kept_bytes(), qv::kSmallBlockThreadBytes - 1016);
  EXPECT_LT(qv::small_block_kept_count(), blocks.size());
}

// Blocks kept by a thread are freed when it exits (the leak check of the
// sanitizer build sees any that are not); a block freed there is that
// thread's to keep.
TEST_F(SmallBlockCacheTest, AThreadsBlocksGoWithIt) {
  void *mine = qv::rt_alloc(48);
  std::thread other([mine] {
    qv::rt_free(mine);
    for (size_t i = 1; i < 2000; ++i) qv::rt_free(qv::rt_alloc(i % 1016 + 1));
  });
  other.join();
  EXPECT_EQ(qv::small_block_kept_count(), 0u);
  EXPECT_EQ(qv::small_block_take(48), nullptr);
}

}  // namespace
