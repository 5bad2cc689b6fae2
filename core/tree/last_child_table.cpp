// Open-addressing table parent -> last child of a document.
#include "core/tree/last_child_table.h"

#include <cstdint>

#include "core/memory/alloc.h"
#include "core/records/document.h"

namespace {

constexpr uint64_t kFirstCapacity = 64;

// Records are laid out at fixed strides, so the address is scattered by a
// multiplication before its high bits pick the slot.
inline uint64_t slot_of(const QuorvelElement *parent, uint64_t capacity) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent)) * 0x9E3779B97F4A7C15ull;
  return (h >> 32) & (capacity - 1);
}

ChildAppendCacheEntry *find_slot(ChildAppendCacheEntry *slots, uint64_t capacity, const QuorvelElement *parent) {
  uint64_t i = slot_of(parent, capacity);
  while (slots[i].parent && slots[i].parent != parent) i = (i + 1) & (capacity - 1);
  return &slots[i];
}

bool grow(QuorvelDocument *doc) {
  auto &table = doc->last_children;
  uint64_t capacity = table.capacity ? table.capacity * 2 : kFirstCapacity;
  auto *slots = static_cast<ChildAppendCacheEntry *>(qv::rt_calloc(capacity, sizeof(ChildAppendCacheEntry)));
  if (!slots) return false;
  for (uint64_t i = 0; i < table.capacity; ++i) {
    if (table.slots[i].parent) *find_slot(slots, capacity, table.slots[i].parent) = table.slots[i];
  }
  qv::rt_free(table.slots);
  table.slots = slots;
  table.capacity = capacity;
  return true;
}

}  // namespace

QuorvelNode *last_child_table_get(const QuorvelDocument *doc, const QuorvelElement *parent) {
  const auto &table = doc->last_children;
  if (!table.slots) return nullptr;
  return find_slot(table.slots, table.capacity, parent)->last_child;
}

void last_child_table_put(QuorvelDocument *doc, const QuorvelElement *parent, QuorvelNode *last) {
  auto &table = doc->last_children;
  if (table.slots) {
    ChildAppendCacheEntry *slot = find_slot(table.slots, table.capacity, parent);
    if (slot->parent) {
      slot->last_child = last;
      return;
    }
  }
  // A new parent: at most half of the slots are taken.
  if (2 * (table.count + 1) > table.capacity && !grow(doc)) return;
  *find_slot(table.slots, table.capacity, parent) = ChildAppendCacheEntry{const_cast<QuorvelElement *>(parent), last};
  ++table.count;
}

void last_child_table_free(QuorvelDocument *doc) {
  qv::rt_free(doc->last_children.slots);
  doc->last_children = {};
}
