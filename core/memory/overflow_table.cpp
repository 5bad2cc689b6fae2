// The overflow table: targets of link fields that hold the overflow marker,
// keyed by the address of the field. One table serves every thread, under
// one mutex: a document edited on one thread and read on another (handed
// over with the caller's own synchronisation) must see the same links. Only
// links whose target lies beyond 2 GiB come here, so the lock is off the
// common path.
#include "core/records/overflow_table.h"

#include <mutex>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/memory/slab_recycle.h"
#include "core/memory/thread_state.h"

namespace {

OverflowTable *g_overflow_table = nullptr;  // guarded by g_overflow_lock
std::mutex g_overflow_lock;

inline uint64_t bucket_of(const void *field, uint64_t bucket_count) {
  uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(field)) * 0x9E3779B97F4A7C15ull;
  return (product >> 32) & (bucket_count - 1);
}

void table_free(OverflowTable *table) {
  for (uint64_t i = 0; i < table->slab_count; ++i) qv::rt_free(table->slabs[i]);
  qv::rt_free(table->slabs);
  qv::rt_free(table->buckets);
  qv::rt_free(table);
}

// Next unused entry, carving a new slab when the newest one is used up.
OverflowEntry *take_entry(OverflowTable *table) {
  if (table->left == 0) {
    if (table->slab_count == table->slab_capacity) {
      uint64_t capacity = table->slab_capacity ? table->slab_capacity * 2 : 4;
      auto **slabs = static_cast<OverflowEntry **>(qv::rt_realloc(table->slabs, capacity * sizeof(OverflowEntry *)));
      if (!slabs) return nullptr;
      table->slabs = slabs;
      table->slab_capacity = capacity;
    }
    auto *slab = static_cast<OverflowEntry *>(qv::rt_alloc(kOverflowSlabEntries * sizeof(OverflowEntry)));
    if (!slab) return nullptr;
    table->slabs[table->slab_count++] = slab;
    table->cursor = slab;
    table->left = kOverflowSlabEntries;
  }
  --table->left;
  return table->cursor++;
}

// Doubles the buckets; on no memory the table keeps its size.
void grow_buckets(OverflowTable *table) {
  uint64_t count = table->bucket_count * 2;
  auto **buckets = static_cast<OverflowEntry **>(qv::rt_calloc(count, sizeof(OverflowEntry *)));
  if (!buckets) return;
  for (uint64_t i = 0; i < table->bucket_count; ++i) {
    OverflowEntry *entry = table->buckets[i];
    while (entry) {
      OverflowEntry *next = entry->next_in_bucket;
      OverflowEntry **head = &buckets[bucket_of(entry->field, count)];
      entry->next_in_bucket = *head;
      *head = entry;
      entry = next;
    }
  }
  qv::rt_free(table->buckets);
  table->buckets = buckets;
  table->bucket_count = count;
}

// Unlinks `entry` from its bucket; false when the bucket does not hold it
// (an entry of another thread's table).
bool unlink_from_bucket(OverflowTable *table, OverflowEntry *entry) {
  OverflowEntry **link = &table->buckets[bucket_of(entry->field, table->bucket_count)];
  while (*link) {
    if (*link == entry) {
      *link = entry->next_in_bucket;
      entry->next_in_bucket = nullptr;
      return true;
    }
    link = &(*link)->next_in_bucket;
  }
  return false;
}

// The table, created on first use; callers hold the lock.
OverflowTable *table_locked() {
  if (g_overflow_table) return g_overflow_table;
  auto *table = static_cast<OverflowTable *>(qv::rt_calloc(1, sizeof(OverflowTable)));
  if (!table) return nullptr;
  table->buckets = static_cast<OverflowEntry **>(qv::rt_calloc(kOverflowInitialBuckets, sizeof(OverflowEntry *)));
  if (!table->buckets) {
    qv::rt_free(table);
    return nullptr;
  }
  table->bucket_count = kOverflowInitialBuckets;
  g_overflow_table = table;
  return table;
}

}  // namespace

OverflowTable *overflow_table_current() {
  std::lock_guard<std::mutex> hold(g_overflow_lock);
  return g_overflow_table;
}

OverflowTable *overflow_table_for_thread() {
  std::lock_guard<std::mutex> hold(g_overflow_lock);
  return table_locked();
}

void *overflow_lookup(const void *field) {
  std::lock_guard<std::mutex> hold(g_overflow_lock);
  OverflowTable *table = g_overflow_table;
  if (!table || !field) return nullptr;
  for (OverflowEntry *entry = table->buckets[bucket_of(field, table->bucket_count)]; entry;
       entry = entry->next_in_bucket) {
    if (entry->field == field) return entry->target;
  }
  return nullptr;
}

int quorvel_compact_overflow_set(OverflowTable *table, const void *field, void *target,
                                 QuorvelDocument *owner) {
  if (!table || !field) return -1;
  std::lock_guard<std::mutex> hold(g_overflow_lock);
  // The table the caller was handed may have gone with the last entries of
  // a document freed on another thread since: the current one is used.
  table = table_locked();
  if (!table) return -1;
  OverflowEntry **head = &table->buckets[bucket_of(field, table->bucket_count)];
  for (OverflowEntry *entry = *head; entry; entry = entry->next_in_bucket) {
    if (entry->field == field) {
      // Stays on the list of the document it was first made for.
      entry->target = target;
      entry->owner = owner;
      return 0;
    }
  }
  OverflowEntry *entry = take_entry(table);
  if (!entry) return -1;
  entry->field = field;
  entry->target = target;
  entry->owner = owner;
  entry->next_in_bucket = *head;
  *head = entry;
  entry->next_in_document = nullptr;
  if (owner) {
    entry->next_in_document = owner->overflow_entries;
    owner->overflow_entries = entry;
  }
  if (++table->entry_count >= table->bucket_count) grow_buckets(table);
  return 0;
}

void quorvel_compact_cleanup() {
  std::unique_lock<std::mutex> hold(g_overflow_lock);
  if (g_overflow_table) {
    table_free(g_overflow_table);
    g_overflow_table = nullptr;
  }
  hold.unlock();
  slab_recycle_lists_release();
}

void quorvel_compact_cleanup_document(QuorvelDocument *doc) {
  if (!doc) return;
  std::lock_guard<std::mutex> hold(g_overflow_lock);
  OverflowEntry *entry = doc->overflow_entries;
  doc->overflow_entries = nullptr;
  OverflowTable *table = g_overflow_table;
  if (!table) return;
  uint64_t removed = 0;
  while (entry) {
    OverflowEntry *next = entry->next_in_document;
    // Only entries the table holds are counted (an entry stored again for
    // another document has left this document's list in spirit).
    if (entry->owner == doc && unlink_from_bucket(table, entry)) ++removed;
    entry = next;
  }
  table->entry_count -= removed;
  if (table->entry_count == 0) {
    table_free(table);
    g_overflow_table = nullptr;
  }
}
