// Huge-page advice: a hint over any block, aligned or not, small or large,
// that leaves the memory as it was and usable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory/huge_pages.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

TEST(HugePages, AdviceLeavesEveryBlockIntactAndWritable) {
  struct Case {
    size_t size;
    size_t offset;  // into the allocation, to start the block unaligned
    size_t min_pages;
  };
  const Case cases[] = {
      {0, 0, 1},       {1, 0, 1},        {4095, 7, 1},        {2 * kMiB - 1, 1, 1},
      {2 * kMiB, 0, 1}, {3 * kMiB, 4096, 1}, {5 * kMiB + 3, 13, 2}, {9 * kMiB, 0, 8},
  };
  for (const Case &c : cases) {
    auto *raw = static_cast<unsigned char *>(std::malloc(c.size + c.offset + 1));
    ASSERT_NE(raw, nullptr);
    unsigned char *block = raw + c.offset;
    for (size_t i = 0; i < c.size; i += 997) block[i] = static_cast<unsigned char>(i * 31);
    qv::advise_huge_pages(block, c.size, c.min_pages);
    for (size_t i = 0; i < c.size; i += 997)
      ASSERT_EQ(block[i], static_cast<unsigned char>(i * 31)) << "size " << c.size << " at " << i;
    if (c.size) {
      std::memset(block, 'x', c.size);
      EXPECT_EQ(block[c.size - 1], 'x');
    }
    std::free(raw);
  }
  qv::advise_huge_pages(nullptr, 8 * kMiB);
  qv::advise_huge_pages(reinterpret_cast<void *>(UINTPTR_MAX - 4095), 8 * kMiB);
}

}  // namespace
