// The per-thread recycle lists of element slabs, name blocks and attribute
// blocks, and their release when the thread ends.
#include "core/memory/slab_recycle.h"

#include <pthread.h>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/memory/element_slabs.h"
#include "core/memory/thread_state.h"

namespace {

// Overlays the first word of a held block, so the lists need no memory of their own.
struct BlockLink {
  BlockLink *next;
};

struct SlabRecycleList {
  BlockLink *head;
  uint64_t total;  // allocation sizes of the held blocks
};

// Plain data only: the thread-exit destructor below still reads it while
// the thread winds down.
struct SlabRecycleLists {
  // Indexed by the SlabBlock value, so there must be one list per enumerator.
  SlabRecycleList lists[3];
  bool exit_hook_armed;
};

QV_THREAD_LOCAL SlabRecycleLists t_slab_lists{};

// One key serves the whole process, while each thread sets its own value for it.
pthread_once_t g_recycle_key_once = PTHREAD_ONCE_INIT;
pthread_key_t g_recycle_key;
bool g_recycle_key_created = false;

constexpr uint64_t kElementSlabCap = uint64_t{8} << 20;
constexpr uint64_t kBlockCap = uint64_t{4} << 20;

SlabRecycleList &list_of(SlabBlock kind) { return t_slab_lists.lists[static_cast<int>(kind)]; }

uint64_t cap_of(SlabBlock kind) { return kind == SlabBlock::kElementSlab ? kElementSlabCap : kBlockCap; }

// The head moves on before the block is freed, because the link lies inside that block.
void release_list(SlabRecycleList &list) {
  while (BlockLink *block = list.head) {
    list.head = block->next;
    qv::rt_free(block);
  }
  list.total = 0;
}

void recycle_thread_exit(void *) { slab_recycle_lists_release(); }

void recycle_exit_key_create() { g_recycle_key_created = pthread_key_create(&g_recycle_key, recycle_thread_exit) == 0; }

// A thread-specific value makes the key's destructor run when the thread ends.
void arm_exit_hook() {
  if (t_slab_lists.exit_hook_armed) return;
  t_slab_lists.exit_hook_armed = true;
  pthread_once(&g_recycle_key_once, recycle_exit_key_create);
  // The value must be non-null, as pthreads skips the destructor otherwise. The destructor ignores
  // the pointer and reaches the lists through the thread-local variable.
  if (g_recycle_key_created) pthread_setspecific(g_recycle_key, &t_slab_lists);
}

}  // namespace

// Obtaining and giving back both count with this size, which keeps a list's byte total equal to
// what it holds.
size_t slab_block_size(SlabBlock kind) {
  switch (kind) {
    case SlabBlock::kElementSlab:
      return kBlockHeaderSize + kElementSlabSlots * sizeof(QuorvelElement);
    case SlabBlock::kNameBlock:
      return kBlockHeaderSize + kNameBlockBytes;
    case SlabBlock::kAttributeBlock:
      return kBlockHeaderSize + kAttributeBlockSlots * sizeof(QuorvelAttribute);
  }
  return 0;
}

// A recycled block still carries its former contents, so the caller must initialize what it uses.
void *slab_block_obtain(SlabBlock kind) {
  SlabRecycleList &list = list_of(kind);
  if (BlockLink *block = list.head) {
    list.head = block->next;
    list.total -= slab_block_size(kind);
    return block;
  }
  return qv::rt_alloc(slab_block_size(kind));
}

void slab_block_give_back(SlabBlock kind, void *block) {
  if (!block) return;
  arm_exit_hook();
  SlabRecycleList &list = list_of(kind);
  // Tested before the block is added, so a list one byte below its cap still accepts a whole block
  // and may end up over the cap by less than one block.
  if (list.total >= cap_of(kind)) {
    qv::rt_free(block);
    return;
  }
  auto *link = static_cast<BlockLink *>(block);
  link->next = list.head;
  list.head = link;
  list.total += slab_block_size(kind);
}

// Leaves the lists empty but usable, so later blocks can be kept again.
void slab_recycle_lists_release() {
  for (SlabRecycleList &list : t_slab_lists.lists) release_list(list);
}

SlabRecycleTotals slab_recycle_totals() {
  // The order follows the SlabBlock enumerators and must match the fields of SlabRecycleTotals.
  return {t_slab_lists.lists[0].total, t_slab_lists.lists[1].total, t_slab_lists.lists[2].total};
}
