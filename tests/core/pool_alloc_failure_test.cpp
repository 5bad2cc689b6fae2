// Allocation failures in pool construction and growth: every failure gives
// NULL (or 0), leaks nothing and leaves the pool usable.
#include <cstdio>
#include <cstring>

#include "pool_fixture.h"
#include "support/alloc_failure.h"

namespace {

using PoolAllocFailureTest = PoolCachesTest;

TEST_F(PoolAllocFailureTest, ArenaCreate) {
  long points = qvtest::run_with_alloc_failures([](long) {
    QuorvelArena *arena = quorvel_arena_create(1000);
    if (qvtest::alloc_failure_fired()) {
      EXPECT_EQ(arena, nullptr);
      return;
    }
    ASSERT_NE(arena, nullptr);
    quorvel_arena_release(arena);
  });
  EXPECT_EQ(points, 1);
}

TEST_F(PoolAllocFailureTest, PoolInArena) {
  // A tiny arena needs a header block of its own: the second allocation.
  for (int owns : {1, 0}) {
    SCOPED_TRACE(owns);
    long points = qvtest::run_with_alloc_failures([owns](long) {
      QuorvelArena *arena = quorvel_arena_create(8);
      if (!arena) return;
      QuorvelPool *pool = quorvel_pool_create_in_arena(arena, owns);
      if (!pool) {
        EXPECT_TRUE(qvtest::alloc_failure_fired());
        if (!owns) quorvel_arena_release(arena);
        return;
      }
      EXPECT_EQ(pool->header_in_arena, 0);
      quorvel_pool_destroy(pool);
      if (!owns) quorvel_arena_release(arena);
    });
    EXPECT_EQ(points, 2);
  }
}

TEST_F(PoolAllocFailureTest, PagePoolCreate) {
  long points = qvtest::run_with_alloc_failures([](long failing) {
    QuorvelPool *pool = quorvel_pool_create_with_page_size(8192);
    if (failing == 1) {
      EXPECT_EQ(pool, nullptr);
      return;
    }
    ASSERT_NE(pool, nullptr);
    // Without its second page the pool still works from the inline one.
    EXPECT_EQ(pool->page_count, failing == 2 ? 1u : 2u);
    EXPECT_EQ(pool->current_page, failing == 2 ? pool->first_page : pool->first_page->next);
    EXPECT_NE(quorvel_pool_alloc(pool, 100), nullptr);
    quorvel_pool_destroy(pool);
  });
  EXPECT_EQ(points, 2);
}

// Fills a pool past its first area with small, page-sized and oversized
// requests; every failed request is NULL and later ones still work.
void exercise_pool(QuorvelPool *pool) {
  const size_t sizes[] = {24, 4096, 9000, 16, 5000, 40000, 8};
  for (size_t size : sizes) {
    char *block = static_cast<char *>(quorvel_pool_alloc(pool, size));
    if (block) std::memset(block, 0x5A, size);
  }
  char *content = nullptr;
  char *record = static_cast<char *>(quorvel_pool_alloc_node_with_content(pool, 24, 6000, &content));
  if (record) {
    ASSERT_NE(content, nullptr);
    std::memset(content, 'c', 6001);
  } else {
    EXPECT_EQ(content, nullptr);
  }
  // The armed failure fires once: the pool serves the next request unless it was this one.
  EXPECT_TRUE(quorvel_pool_alloc(pool, 8) != nullptr || qvtest::alloc_failure_fired());
}

TEST_F(PoolAllocFailureTest, PoolAllocInBothModes) {
  qvtest::run_with_alloc_failures([](long) {
    QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(sizeof(QuorvelPool) + 4200), 1);
    if (!pool) return;
    exercise_pool(pool);
    quorvel_pool_destroy(pool);
  });
  qvtest::run_with_alloc_failures([](long) {
    QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
    if (!pool) return;
    exercise_pool(pool);
    PoolLargeBlock *tail = nullptr;
    for (PoolLargeBlock *large = pool->large_head; large; large = large->next) tail = large;
    EXPECT_EQ(pool->large_tail, tail ? &tail->next : &pool->large_head);
    quorvel_pool_destroy(pool);
  });
}

TEST_F(PoolAllocFailureTest, HashTableSetAndGrow) {
  // Pool-backed: a failed set stores nothing, a failed growth keeps the
  // table at its size, and every stored key stays retrievable.
  qvtest::run_with_alloc_failures([](long) {
    QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
    if (!pool) return;
    PoolHashTable *table = quorvel_hash_table_create(4, pool);
    if (table) {
      char key[16];
      bool stored[64] = {};
      for (int i = 0; i < 64; ++i) {
        int n = std::snprintf(key, sizeof key, "key-%d", i);
        stored[i] = quorvel_hash_table_set(table, key, n, &stored[i], pool) == 1;
      }
      uint64_t count = 0;
      for (int i = 0; i < 64; ++i) {
        int n = std::snprintf(key, sizeof key, "key-%d", i);
        EXPECT_EQ(quorvel_hash_table_get(table, key, n), stored[i] ? &stored[i] : nullptr);
        count += stored[i];
      }
      EXPECT_EQ(table->entry_count, count);
    }
    quorvel_pool_destroy(pool);
  });
  // Without a pool.
  qvtest::run_with_alloc_failures([](long) {
    PoolHashTable *table = quorvel_hash_table_create(8, nullptr);
    if (!table) return;
    int value = 0;
    int stored = 0;
    for (const char *key : {"one", "two", "three"})
      stored += quorvel_hash_table_set(table, key, std::strlen(key), &value, nullptr);
    EXPECT_EQ(table->entry_count, static_cast<uint64_t>(stored));
    quorvel_hash_table_free(table);
  });
}

TEST_F(PoolAllocFailureTest, InterningFallsBackToAPlainCopy) {
  qvtest::run_with_alloc_failures([](long) {
    QuorvelPool *pool = quorvel_pool_create_in_arena(quorvel_arena_create(sizeof(QuorvelPool) + 64), 1);
    if (!pool) return;
    pool->intern_table = quorvel_hash_table_create(2, pool);
    if (pool->intern_table) {
      for (const char *name : {"alpha", "beta", "alpha", "gamma", "delta", "beta"}) {
        char *interned = quorvel_pool_intern_string(pool, QuorvelStringView{name, std::strlen(name)});
        if (interned) {
          EXPECT_STREQ(interned, name);
        }
      }
    }
    quorvel_pool_destroy(pool);
  });
}

}  // namespace
