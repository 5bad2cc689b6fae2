// Chained hash tables keyed by byte strings (32-bit FNV-1a), carved from a
// pool or, without one, allocated through the allocation hooks.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/pool_internal.h"

namespace {

// Growth stops once the bucket count passes this value. The test comes before the doubling, so a
// table of exactly 16777215 buckets still goes to 33554430 and then stays there.
constexpr uint64_t kMaxGrowableBuckets = 16777215;

// The modulo needs a nonzero bucket count, which quorvel_hash_table_create ensures by refusing
// zero.
size_t bucket_of(const PoolHashTable *table, const char *key, size_t key_length) {
  return quorvel_fnv1a32(key, key_length) % table->bucket_count;
}

// A zeroed bucket array from the pool, or from the hooks without one.
PoolHashEntry **buckets_obtain(size_t count, QuorvelPool *pool) {
  // With 8-byte pointers a count of 2^61 would wrap the product to 0 bytes and give an array far
  // too small for its count.
  if (count > SIZE_MAX / sizeof(PoolHashEntry *)) return nullptr;
  size_t bytes = count * sizeof(PoolHashEntry *);
  void *block = pool ? quorvel_pool_alloc(pool, bytes) : qv::hook_alloc(bytes);
  if (block) std::memset(block, 0, bytes);
  return static_cast<PoolHashEntry **>(block);
}

}  // namespace

uint32_t quorvel_fnv1a32(const char *bytes, size_t length) {
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 0; i < length; ++i) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // flip the upper 24 bits of the hash. For the key "a", 0x811C9DC5 becomes 0x811C9DA4 here and
    // 0xE40C292C after the multiplication.
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 16777619u;
  }
  return hash;
}

PoolHashTable *quorvel_hash_table_create(size_t bucket_count, QuorvelPool *pool) {
  if (bucket_count == 0) return nullptr;
  void *block = pool ? quorvel_pool_alloc(pool, sizeof(PoolHashTable)) : qv::hook_alloc(sizeof(PoolHashTable));
  if (!block) return nullptr;
  PoolHashTable *table = static_cast<PoolHashTable *>(block);
  std::memset(table, 0, sizeof(PoolHashTable));
  table->buckets = buckets_obtain(bucket_count, pool);
  if (!table->buckets) {
    // Without a pool the half-made table has to be freed here; one carved from a pool stays there.
    if (!pool) qv::hook_free(table);
    return nullptr;
  }
  table->bucket_count = bucket_count;
  return table;
}

PoolHashEntry *hash_table_find(const PoolHashTable *table, const char *key, size_t key_length) {
  for (PoolHashEntry *entry = table->buckets[bucket_of(table, key, key_length)]; entry; entry = entry->next) {
    // Comparing lengths first keeps memcmp within both keys, and lets keys contain zero bytes.
    if (entry->key_length == key_length && std::memcmp(entry->key, key, key_length) == 0) return entry;
  }
  return nullptr;
}

// Does not look for duplicates, so callers adding a key search with hash_table_find first.
void hash_table_push(PoolHashTable *table, PoolHashEntry *entry) {
  size_t bucket = bucket_of(table, entry->key, entry->key_length);
  entry->next = table->buckets[bucket];
  table->buckets[bucket] = entry;
}

// A null result means a missing key, a bad argument or a stored null value; the caller cannot tell
// them apart.
void *quorvel_hash_table_get(const PoolHashTable *table, const char *key, size_t key_length) {
  if (!table || !key || key_length == 0) return nullptr;
  PoolHashEntry *entry = hash_table_find(table, key, key_length);
  return entry ? entry->value : nullptr;
}

// Returns 1 when the value is stored or replaced, 0 on failure with the table's contents
// unchanged, since an entry is linked only once its key copy exists. Pass the pool the table was
// created with: quorvel_hash_table_free hands entries and keys to hook_free, which does not suit
// pool memory.
int quorvel_hash_table_set(PoolHashTable *table, const char *key, size_t key_length, void *value,
                           QuorvelPool *pool) {
  if (!table || !key || key_length == 0) return 0;
  if (PoolHashEntry *existing = hash_table_find(table, key, key_length)) {
    existing->value = value;
    return 1;
  }
  PoolHashEntry *entry;
  char *key_copy;
  if (pool) {
    entry = static_cast<PoolHashEntry *>(quorvel_pool_alloc(pool, sizeof(PoolHashEntry)));
    if (!entry) return 0;
    key_copy = quorvel_pool_strndup(pool, key, key_length);
    if (!key_copy) return 0;
  } else {
    // The terminator's extra byte would wrap the allocation size to 0.
    if (key_length == SIZE_MAX) return 0;
    entry = static_cast<PoolHashEntry *>(qv::hook_alloc(sizeof(PoolHashEntry)));
    if (!entry) return 0;
    key_copy = static_cast<char *>(qv::hook_alloc(key_length + 1));
    if (!key_copy) {
      qv::hook_free(entry);
      return 0;
    }
    std::memcpy(key_copy, key, key_length);
    key_copy[key_length] = '\0';
  }
  entry->key = key_copy;
  entry->key_length = key_length;
  entry->value = value;
  hash_table_push(table, entry);
  ++table->entry_count;
  hash_table_maybe_grow(table, pool);
  return 1;
}

void hash_table_maybe_grow(PoolHashTable *table, QuorvelPool *pool) {
  if (!table || !pool || table->bucket_count > kMaxGrowableBuckets) return;
  // Grows at three quarters full: with 16 buckets, 11 entries give 44 < 48 and return, while the
  // 12th gives 48 and doubles to 32.
  if (table->entry_count * 4 < table->bucket_count * 3) return;
  size_t new_count = table->bucket_count * 2;
  PoolHashEntry **fresh = buckets_obtain(new_count, pool);
  if (!fresh) return;  // keeps working at its current size
  PoolHashEntry **old = table->buckets;
  size_t old_count = table->bucket_count;
  // Both fields must change before the loop, because hash_table_push picks buckets from them.
  table->buckets = fresh;
  table->bucket_count = new_count;
  for (size_t i = 0; i < old_count; ++i) {
    PoolHashEntry *entry = old[i];
    while (entry) {
      // Read before the push, which overwrites entry->next.
      PoolHashEntry *next = entry->next;
      hash_table_push(table, entry);
      entry = next;
    }
  }
  // The old array stays in the pool until the pool goes.
}

// For tables made without a pool. The stored values are not freed and remain the caller's concern.
void quorvel_hash_table_free(PoolHashTable *table) {
  if (!table) return;
  for (size_t i = 0; i < table->bucket_count; ++i) {
    PoolHashEntry *entry = table->buckets[i];
    while (entry) {
      PoolHashEntry *next = entry->next;
      qv::hook_free(entry->key);
      qv::hook_free(entry);
      entry = next;
    }
  }
  qv::hook_free(table->buckets);
  qv::hook_free(table);
}
