// Per-thread recycle lists of page-mode pool headers and pages.
//
// A held entry is chained through its first word and records its block size
// in its second. A list's limit starts at 0 and grows by one with every miss
// on taking (up to 64); a release because the list is full counts a miss on
// giving, and once those misses reach the limit (and the limit is 3 or more)
// the limit shrinks by one and the oldest entry is released. Only blocks of
// the runtime allocator are kept, and the lists are not used while the
// thread has an allocation hook set.
#include "core/memory/alloc.h"
#include "core/memory/pool_internal.h"
#include "core/memory/thread_state.h"

namespace {

constexpr uint64_t kRecycleLimitMax = 64;

struct RecycleEntry {
  RecycleEntry *next;
  uint64_t size;
};

struct PoolRecycleList {
  RecycleEntry *head;
  uint64_t count;
  uint64_t limit;
  uint64_t misses;

  void release_all() {
    while (head) {
      RecycleEntry *next = head->next;
      qv::rt_free(head);
      head = next;
    }
    count = 0;
    limit = 0;
    misses = 0;
  }
  // Unlinks and releases the last (oldest) entry.
  void release_oldest() {
    if (!head) return;
    RecycleEntry **link = &head;
    while ((*link)->next) link = &(*link)->next;
    qv::rt_free(*link);
    *link = nullptr;
    --count;
  }
};

// Both lists of the thread, plain data; their release is arranged for
// thread exit when the first block is kept (`armed`).
struct ThreadRecycleLists {
  PoolRecycleList pools;
  PoolRecycleList pages;
  bool armed;
};

QV_THREAD_LOCAL ThreadRecycleLists t_recycle{};

PoolRecycleList &list_for(RecycleList which) {
  return which == RecycleList::kPoolHeaders ? t_recycle.pools : t_recycle.pages;
}

}  // namespace

void *pool_recycle_take(RecycleList which, size_t size) {
  if (qv::hooks_active()) return nullptr;
  PoolRecycleList &list = list_for(which);
  for (RecycleEntry **link = &list.head; *link; link = &(*link)->next) {
    RecycleEntry *entry = *link;
    if (entry->size == size) {
      *link = entry->next;
      --list.count;
      list.misses = 0;
      return entry;
    }
  }
  if (list.limit < kRecycleLimitMax) ++list.limit;
  return nullptr;
}

void pool_recycle_give(RecycleList which, void *block, size_t size, BlockRelease release) {
  if (!block) return;
  if (release || qv::hooks_active() || size < sizeof(RecycleEntry)) {
    pool_block_release(block, release);
    return;
  }
  PoolRecycleList &list = list_for(which);
  if (list.count < list.limit && !t_recycle.armed)
    t_recycle.armed = qv::run_at_thread_exit(pool_release_thread_recycle_lists);
  if (list.count < list.limit && t_recycle.armed) {
    RecycleEntry *entry = static_cast<RecycleEntry *>(block);
    entry->next = list.head;
    entry->size = size;
    list.head = entry;
    ++list.count;
    list.misses = 0;
    return;
  }
  qv::rt_free(block);
  ++list.misses;
  if (list.misses >= list.limit && list.limit >= 3) {
    --list.limit;
    list.release_oldest();
  }
}

void pool_release_thread_recycle_lists() {
  t_recycle.pools.release_all();
  t_recycle.pages.release_all();
}

PoolRecycleStats pool_recycle_stats(RecycleList which) {
  const PoolRecycleList &list = list_for(which);
  return {list.count, list.limit, list.misses};
}
