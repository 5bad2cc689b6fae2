/*
 * Checks the string hash against known values and then the table built on it: growth, replacement,
 * refused arguments and life without a pool. Keys are passed as pointer and length, and values are
 * bare pointers that the table hands back. A table made from a pool goes away with that pool,
 * while one made without a pool has to be freed by its own call.
 */
#include <cstdio>
#include <cstring>

#include "pool_fixture.h"

namespace {

using PoolHashTableTest = PoolCachesTest;

// Needs no fixture, since hashing touches no cache. These are well-known FNV-1a results, so
// swapping the xor and multiply steps would show here.
TEST(PoolHashFunction, Fnv1a32) {
  EXPECT_EQ(quorvel_fnv1a32("", 0), 0x811C9DC5u);
  EXPECT_EQ(quorvel_fnv1a32("a", 1), 0xE40C292Cu);
  EXPECT_EQ(quorvel_fnv1a32("foobar", 6), 0xBF9CF968u);
}

TEST_F(PoolHashTableTest, GrowsAtThreeQuartersAndKeepsEveryEntry) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  PoolHashTable *table = quorvel_hash_table_create(128, pool);
  ASSERT_NE(table, nullptr);
  char key[16];
  for (int i = 0; i < 200; ++i) {
    int n = std::snprintf(key, sizeof key, "k%d", i);
    // Values start at 1 because a null result from the lookup means that the key is absent.
    ASSERT_EQ(quorvel_hash_table_set(table, key, n, reinterpret_cast<void *>(static_cast<uintptr_t>(i + 1)), pool),
              1);
    // Three quarters of 128 is 96, so the 95th entry (i = 94) leaves the size alone and the 96th
    // doubles it. The next doubling comes at 192 entries, and 512 buckets would hold out until
    // 384.
    if (i == 94) {
      EXPECT_EQ(table->bucket_count, 128u);
    }
    if (i == 95) {
      EXPECT_EQ(table->bucket_count, 256u);
    }
  }
  EXPECT_EQ(table->bucket_count, 512u);
  EXPECT_EQ(table->entry_count, 200u);
  for (int i = 0; i < 200; ++i) {
    int n = std::snprintf(key, sizeof key, "k%d", i);
    EXPECT_EQ(quorvel_hash_table_get(table, key, n), reinterpret_cast<void *>(static_cast<uintptr_t>(i + 1)));
  }
  quorvel_pool_destroy(pool);
}

TEST_F(PoolHashTableTest, SetReplacesAndRejectsBadArguments) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  PoolHashTable *table = quorvel_hash_table_create(4, pool);
  ASSERT_NE(table, nullptr);
  int one = 1, two = 2;
  EXPECT_EQ(quorvel_hash_table_set(table, "abc", 3, &one, pool), 1);
  EXPECT_EQ(quorvel_hash_table_set(table, "abcd", 3, &two, pool), 1);  // same three bytes
  EXPECT_EQ(table->entry_count, 1u);
  EXPECT_EQ(quorvel_hash_table_get(table, "abc", 3), &two);
  // A shorter prefix of a stored key is a different key.
  EXPECT_EQ(quorvel_hash_table_get(table, "ab", 2), nullptr);
  EXPECT_EQ(quorvel_hash_table_set(nullptr, "a", 1, &one, pool), 0);
  EXPECT_EQ(quorvel_hash_table_set(table, nullptr, 1, &one, pool), 0);
  EXPECT_EQ(quorvel_hash_table_set(table, "a", 0, &one, pool), 0);
  EXPECT_EQ(quorvel_hash_table_create(0, pool), nullptr);
  quorvel_pool_destroy(pool);
}

TEST_F(PoolHashTableTest, TableWithoutPoolNeverGrowsAndFreesEverything) {
  PoolHashTable *table = quorvel_hash_table_create(2, nullptr);
  ASSERT_NE(table, nullptr);
  int value = 0;
  for (const char *key : {"alpha", "beta", "gamma", "delta", "epsilon"})
    ASSERT_EQ(quorvel_hash_table_set(table, key, std::strlen(key), &value, nullptr), 1);
  // Five entries in two buckets are far past three quarters, so the buckets must chain. Even the
  // direct growth call below changes nothing without a pool.
  EXPECT_EQ(table->bucket_count, 2u);
  EXPECT_EQ(table->entry_count, 5u);
  EXPECT_EQ(quorvel_hash_table_get(table, "delta", 5), &value);
  hash_table_maybe_grow(table, nullptr);
  EXPECT_EQ(table->bucket_count, 2u);
  quorvel_hash_table_free(table);
  quorvel_hash_table_free(nullptr);
}

}  // namespace
