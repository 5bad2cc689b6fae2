// Interning of names in a pool: with an intern table equal byte strings
// share one copy, without one every request gets its own copy.
#include "core/memory/pool_internal.h"

char *quorvel_pool_intern_string(QuorvelPool *pool, QuorvelStringView view) {
  if (!pool || !view.data || view.length == 0) return nullptr;
  PoolHashTable *table = pool->intern_table;
  if (!table) return quorvel_pool_strndup(pool, view.data, view.length);
  if (PoolHashEntry *entry = hash_table_find(table, view.data, view.length)) {
    ++table->hit_count;
    return static_cast<char *>(entry->value);
  }
  ++table->miss_count;
  char *copy = quorvel_pool_strndup(pool, view.data, view.length);
  if (!copy) return nullptr;
  // When the entry cannot be made the copy is still a valid answer.
  auto *entry = static_cast<PoolHashEntry *>(quorvel_pool_alloc(pool, sizeof(PoolHashEntry)));
  if (!entry) return copy;
  char *key = quorvel_pool_strndup(pool, view.data, view.length);
  if (!key) return copy;
  entry->key = key;
  entry->key_length = view.length;
  entry->value = copy;
  hash_table_push(table, entry);
  ++table->entry_count;
  hash_table_maybe_grow(table, pool);
  return copy;
}
