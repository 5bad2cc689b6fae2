// Node arrays: creation through the thread's pool, growth and release.
#include "xpath/values/node_array.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/thread_pools.h"

namespace {

// Pops a record off the thread's free list, which is linked through inline_slots[0], or allocates
// a zeroed one when the list is empty. Either way the record leaves with count 0, capacity 16 and
// no ownership flags set.
XPathNodeArray *take_record() {
  XPathThreadPools &pools = xpath_thread_pools();
  XPathNodeArray *a = pools.arrays;
  if (a) {
    pools.arrays = reinterpret_cast<XPathNodeArray *>(a->inline_slots[0]);
    --pools.array_count;
    a->inline_slots[0] = nullptr;
  } else {
    a = static_cast<XPathNodeArray *>(qv::rt_calloc(1, sizeof(XPathNodeArray)));
    if (!a) return nullptr;
  }
  node_array_reset(a);
  return a;
}

// Handles the record alone: items is overwritten without being freed, so a heap item array and
// owned pseudo-nodes must be released before this call.
void give_record(XPathNodeArray *a) {
  XPathThreadPools &pools = xpath_thread_pools();
  if (pools.array_count >= kPooledArraysMax) {
    qv::rt_free(a);
    return;
  }
  a->items = nullptr;
  a->count = a->capacity = 0;
  a->inline_slots[0] = reinterpret_cast<QuorvelNode *>(pools.arrays);
  pools.arrays = a;
  ++pools.array_count;
}

// Since items may point into the record itself, a bytewise copy of a record would still refer to
// the first record's slots.
bool on_inline_slots(const XPathNodeArray *a) { return a->items == a->inline_slots; }

// Moves the items to a heap array of the given capacity (above the current
// one); a failure leaves the array unchanged.
QuorvelStatus resize(XPathNodeArray *a, uint64_t capacity) {
  if (capacity > SIZE_MAX / sizeof(QuorvelNode *)) return QUORVEL_ERROR_MEMORY;
  size_t bytes = static_cast<size_t>(capacity) * sizeof(QuorvelNode *);
  QuorvelNode **items;
  // Inline slots are part of the record and cannot be passed to realloc, so the first move off
  // them allocates and copies. Later moves reallocate the heap array.
  if (!a->items || on_inline_slots(a)) {
    items = static_cast<QuorvelNode **>(qv::rt_alloc(bytes));
    if (!items) return QUORVEL_ERROR_MEMORY;
    if (a->count) std::memcpy(items, a->items, a->count * sizeof(QuorvelNode *));
  } else {
    items = static_cast<QuorvelNode **>(qv::rt_realloc(a->items, bytes));
    if (!items) return QUORVEL_ERROR_MEMORY;
  }
  a->items = items;
  a->capacity = capacity;
  return QUORVEL_OK;
}

// Doubles the capacity (16 from none). There is no cap beyond what memory
// and the size arithmetic allow.
QuorvelStatus grow(XPathNodeArray *a) {
  if (a->capacity > UINT64_MAX / 2) return QUORVEL_ERROR_MEMORY;
  return resize(a, a->capacity ? a->capacity * 2 : kNodeArrayInlineSlots);
}

// Ownership is per kind, not per item, so one array cannot mix owned and borrowed nodes of the
// same kind. The item is dereferenced, so callers rule out markers first.
bool owned_by(const XPathNodeArray *a, const QuorvelNode *item) {
  switch (item->kind) {
    case QUORVEL_NODE_ATTRIBUTE: return a->owns_attributes != 0;
    case QUORVEL_NODE_NAMESPACE: return a->owns_namespaces != 0;
    case QUORVEL_NODE_ITEM: return a->owns_carriers != 0;
    default: return false;
  }
}

}  // namespace

void node_array_reset(XPathNodeArray *a) {
  a->items = a->inline_slots;
  a->count = 0;
  a->capacity = kNodeArrayInlineSlots;
  a->owns_attributes = a->owns_namespaces = a->owns_carriers = a->sequence = 0;
  // Clearing this flag is enough to void the order verdict; the other ordered_ fields keep their
  // old values.
  a->ordered_known = 0;
}

QuorvelStatus xpath_nodeset_reserve(XPathNodeArray *a, uint64_t capacity) {
  if (capacity <= a->capacity) return QUORVEL_OK;
  // Asking for 40 with capacity 16 goes 16, 32, 64. Where doubling would wrap, the request itself
  // is taken and resize judges its size.
  uint64_t grown = a->capacity;
  while (grown < capacity) grown = grown > UINT64_MAX / 2 ? capacity : (grown ? grown * 2 : kNodeArrayInlineSlots);
  return resize(a, grown);
}

XPathNodeArray *xpath_nodeset_new() { return take_record(); }

XPathNodeArray *xpath_nodeset_new_with_capacity(uint64_t capacity) {
  XPathNodeArray *a = take_record();
  if (!a || capacity <= kNodeArrayInlineSlots) return a;
  QuorvelNode **items = capacity > SIZE_MAX / sizeof(QuorvelNode *)
                            ? nullptr
                            : static_cast<QuorvelNode **>(qv::rt_calloc(capacity, sizeof(QuorvelNode *)));
  if (!items) {
    give_record(a);
    return nullptr;
  }
  // The heap capacity is exactly the request: 20 gives 20, and the next growth makes it 40.
  a->items = items;
  a->capacity = capacity;
  return a;
}

QuorvelStatus xpath_nodeset_add_fast(XPathNodeArray *a, QuorvelNode *item) {
  if (a->count >= a->capacity) {
    QuorvelStatus s = grow(a);
    if (s != QUORVEL_OK) return s;
  }
  a->items[a->count++] = item;
  return QUORVEL_OK;
}

QuorvelStatus xpath_nodeset_add(XPathNodeArray *a, QuorvelNode *item) {
  if (!a || xpath_item_is_marker(item)) return QUORVEL_OK;
  // A count equal to the capacity is just a full array and grows; a count above it means a corrupt
  // header, refused before anything is written.
  if (a->count > a->capacity) return QUORVEL_ERROR_INVALID;
  return xpath_nodeset_add_fast(a, item);
}

void xpath_nodeset_free(XPathNodeArray *a) {
  if (!a) return;
  if (a->owns_attributes || a->owns_namespaces || a->owns_carriers) {
    for (uint64_t i = 0; i < a->count; ++i) {
      QuorvelNode *item = a->items[i];
      // The marker test comes first because owned_by reads the item's kind. With any flag set,
      // borrowed items are read too and must still be alive.
      if (!xpath_item_is_marker(item) && owned_by(a, item)) xpath_nodeset_dispose_node(item);
    }
  }
  // Must precede the reset, which points items back at the inline slots and would lose the heap
  // pointer.
  if (a->items && !on_inline_slots(a)) qv::rt_free(a->items);
  node_array_reset(a);
  give_record(a);
}

XPathNodeArray *xpath_nodeset_deep_copy(const XPathNodeArray *source) {
  if (!source) return nullptr;
  XPathNodeArray *copy = xpath_nodeset_new_with_capacity(source->count);
  if (!copy) return nullptr;
  copy->sequence = source->sequence;
  // Every owned-kind item placed in the copy is a fresh duplicate, so the
  // flags hold from the start and a failure frees exactly those duplicates.
  copy->owns_attributes = source->owns_attributes;
  copy->owns_namespaces = source->owns_namespaces;
  copy->owns_carriers = source->owns_carriers;
  for (uint64_t i = 0; i < source->count; ++i) {
    QuorvelNode *item = source->items[i];
    if (!xpath_item_is_marker(item) && owned_by(source, item)) {
      QuorvelNode *dup = xpath_pseudo_node_copy(item);
      if (!dup) {
        xpath_nodeset_free(copy);
        return nullptr;
      }
      item = dup;
    }
    // Needs no growth check, as the copy was created with room for source->count items. Markers
    // are copied too, so positions match the source.
    copy->items[copy->count++] = item;
  }
  return copy;
}
