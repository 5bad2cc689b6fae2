// Zones: records carved from growing blocks, zeroed when asked, aligned,
// never overlapping, the large blocks serving whole huge pages; a failed
// block leaves the zone usable, and release empties it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory/alloc.h"
#include "core/memory/block_zone.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

struct Span {
  uintptr_t begin, end;
};

TEST(BlockZone, RecordsAreZeroedAlignedAndDisjointAcrossEveryBlockSize) {
  qv::BlockZone zone{};
  std::vector<Span> spans;
  // Sizes that cross the 64 KiB, 256 KiB and 1 MiB blocks into the 8 MiB
  // ones, records larger than the block in turn, and odd sizes.
  const size_t sizes[] = {1, 17, 480, 4096, 100000, 300000, 3 * kMiB, 9 * kMiB + 5, 24};
  size_t total = 0;
  for (int round = 0; round < 40; ++round)
    for (size_t size : sizes) {
      if (size > kMiB && round % 10 != 0) continue;
      auto *record = static_cast<unsigned char *>(qv::zone_calloc(&zone, size));
      ASSERT_NE(record, nullptr) << size;
      ASSERT_EQ(reinterpret_cast<uintptr_t>(record) % 16, 0u) << size;
      for (size_t i = 0; i < size; i += 1 + size / 64) ASSERT_EQ(record[i], 0) << size << " at " << i;
      ASSERT_EQ(record[size - 1], 0);
      std::memset(record, 0xAB, size);
      spans.push_back({reinterpret_cast<uintptr_t>(record), reinterpret_cast<uintptr_t>(record) + size});
      total += size;
    }
  for (size_t i = 0; i < spans.size(); ++i)
    for (size_t j = i + 1; j < spans.size(); ++j)
      ASSERT_TRUE(spans[i].end <= spans[j].begin || spans[j].end <= spans[i].begin) << i << " and " << j;
  EXPECT_GT(total, 40 * kMiB);
  qv::zone_release(&zone);
  EXPECT_EQ(zone.head, nullptr);
  // An empty zone starts over from the small blocks.
  void *again = qv::zone_alloc(&zone, 32);
  EXPECT_NE(again, nullptr);
  qv::zone_release(&zone);
}

TEST(BlockZone, LargeBlocksServeWholeHugePages) {
  qv::BlockZone zone{};
  // The small blocks first (64 KiB + 256 KiB + 1 MiB), then 8 MiB ones: the
  // first record of each of those starts on a 2 MiB boundary.
  size_t served = 0;
  int aligned_starts = 0;
  char *previous_end = nullptr;
  while (served < 30 * kMiB) {
    auto *record = static_cast<char *>(qv::zone_alloc(&zone, 64 * 1024));
    ASSERT_NE(record, nullptr);
    if (served >= 2 * kMiB && record != previous_end && reinterpret_cast<uintptr_t>(record) % (2 * kMiB) == 0)
      ++aligned_starts;
    previous_end = record + 64 * 1024;
    served += 64 * 1024;
  }
  EXPECT_GE(aligned_starts, 3);
  qv::zone_release(&zone);
}

TEST(BlockZone, NoMemoryForABlockLeavesTheZoneUsable) {
  qv::BlockZone zone{};
  ASSERT_NE(qv::zone_alloc(&zone, 100), nullptr);
  qv::fault_injection_arm(1);
  EXPECT_EQ(qv::zone_alloc(&zone, 2 * kMiB), nullptr);  // needs a new block, which fails
  qv::fault_injection_arm(0);
  EXPECT_NE(qv::zone_calloc(&zone, 100), nullptr);  // still fits the first block
  EXPECT_NE(qv::zone_calloc(&zone, 2 * kMiB), nullptr);
  EXPECT_EQ(qv::zone_alloc(&zone, SIZE_MAX - 8), nullptr);
  qv::zone_release(&zone);
}

}  // namespace
