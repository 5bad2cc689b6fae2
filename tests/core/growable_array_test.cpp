// The growable array every hand-written list of records now stands on:
// inline room first, then doubling heap storage, with and without inline
// room; a growth that fails leaves the array as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "support/alloc_failure.h"

namespace {

struct Record {
  uint32_t key;
  const char *name;
};

// Pushes `count` records and checks every one kept its place, across the
// moves from inline room to the heap and from block to block.
template <size_t Inline>
void check_pushes(size_t count) {
  qv::GrowableArray<Record, Inline> array;
  for (size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(array.push(Record{static_cast<uint32_t>(i * 7), "r"})) << i;
    ASSERT_EQ(array.size(), i + 1);
    ASSERT_EQ(array.back().key, i * 7);
  }
  size_t seen = 0;
  for (const Record &r : array) EXPECT_EQ(r.key, 7 * seen++);
  EXPECT_EQ(seen, count);
  array.truncate(count / 2);
  EXPECT_EQ(array.size(), count / 2);
  array.truncate(count + 5);  // larger: ignored
  EXPECT_EQ(array.size(), count / 2);
  if (!array.empty()) {
    array.pop();
    EXPECT_EQ(array.size(), count / 2 - 1);
  }
  array.clear();
  EXPECT_TRUE(array.empty());
  EXPECT_TRUE(array.push(Record{99, "again"}));
  EXPECT_EQ(array[0].key, 99u);
}

TEST(GrowableArray, KeepsEveryRecordAcrossGrowth) {
  // Counts around each capacity step: within the inline room, at its edge,
  // one past, and across several doublings of the heap block.
  const size_t counts[] = {0, 1, 3, 4, 5, 15, 16, 17, 33, 1000};
  for (size_t count : counts) {
    check_pushes<0>(count);
    check_pushes<4>(count);
    check_pushes<16>(count);
  }
}

TEST(GrowableArray, ReserveMakesRoomInOneStep) {
  struct Case {
    size_t before, more;
  };
  const Case cases[] = {{0, 0}, {0, 1}, {0, 100}, {3, 1}, {3, 2}, {20, 300}};
  for (const Case &c : cases) {
    qv::GrowableArray<uint64_t, 4> array;
    for (size_t i = 0; i < c.before; ++i) ASSERT_TRUE(array.push(i));
    ASSERT_TRUE(array.reserve(c.more));
    // The room is there: no push below may fail, even with allocations
    // failing from now on.
    long failures = qvtest::run_with_alloc_failures([&](long) {
      size_t kept = array.size();
      for (size_t i = 0; i < c.more; ++i) ASSERT_TRUE(array.push(100 + i)) << c.before << "+" << c.more;
      array.truncate(kept);
    });
    EXPECT_EQ(failures, 0) << c.before << "+" << c.more;
    for (size_t i = 0; i < c.before; ++i) EXPECT_EQ(array[i], i);
  }
  qv::GrowableArray<uint64_t, 0> array;
  EXPECT_FALSE(array.reserve(static_cast<size_t>(-1)));
  EXPECT_TRUE(array.empty());
}

// Every allocation failing in turn: the push that could not grow reports
// false, and every record before it is still there.
template <size_t Inline>
void check_failures() {
  long points = qvtest::run_with_alloc_failures([&](long failing) {
    qv::GrowableArray<Record, Inline> array;
    size_t pushed = 0;
    for (; pushed < 200; ++pushed)
      if (!array.push(Record{static_cast<uint32_t>(pushed), nullptr})) break;
    if (failing == 0) {
      ASSERT_EQ(pushed, 200u);
    }
    ASSERT_EQ(array.size(), pushed);
    for (size_t i = 0; i < pushed; ++i) ASSERT_EQ(array[i].key, i);
  });
  EXPECT_GE(points, 4) << Inline;
}

TEST(GrowableArray, AFailedGrowthLeavesTheArrayWhole) {
  check_failures<0>();
  check_failures<8>();
}

}  // namespace
