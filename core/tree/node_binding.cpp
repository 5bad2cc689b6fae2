// The binding-wrapper map: one pointer that a language binding attaches to a
// node, kept per document in an open-addressing table.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/node.h"

namespace {

// The mask stands in for a modulo, so capacity must be a power of two; grow keeps it one by
// starting at 16 and doubling.
inline size_t slot_of(const void *node, size_t capacity) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(node) * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

// Probes linearly, wrapping at the end, and returns either the node's slot or the free slot where
// it belongs; callers tell them apart by slot->node. The loop ends only because the load limit in
// the setter keeps some slots free.
BindingWrapperSlot *find_slot(BindingWrapperSlot *slots, size_t capacity, const void *node) {
  size_t i = slot_of(node, capacity);
  while (slots[i].node && slots[i].node != node) i = (i + 1) & (capacity - 1);
  return &slots[i];
}

bool grow(QuorvelDocument *doc) {
  size_t capacity = doc->binding_capacity ? doc->binding_capacity * 2 : 16;
  auto *slots = static_cast<BindingWrapperSlot *>(qv::rt_calloc(capacity, sizeof(BindingWrapperSlot)));
  // A failed allocation leaves the old table in place and usable.
  if (!slots) return false;
  for (size_t i = 0; i < doc->binding_capacity; ++i) {
    const BindingWrapperSlot &old = doc->binding_slots[i];
    // Each entry is probed afresh, because its slot depends on the capacity.
    if (old.node) *find_slot(slots, capacity, old.node) = old;
  }
  qv::rt_free(doc->binding_slots);
  doc->binding_slots = slots;
  doc->binding_capacity = capacity;
  return true;
}

}  // namespace

extern "C" {

void *quorvel_node_get_binding_wrapper(QuorvelNode *node) {
  QuorvelDocument *doc = node_public_document(node);
  if (!doc || !doc->binding_slots) return nullptr;
  return find_slot(doc->binding_slots, doc->binding_capacity, node)->wrapper;
}

void quorvel_node_set_binding_wrapper(QuorvelNode *node, void *wrapper) {
  QuorvelDocument *doc = node_public_document(node);
  if (!doc) return;
  if (doc->binding_slots) {
    BindingWrapperSlot *slot = find_slot(doc->binding_slots, doc->binding_capacity, node);
    if (slot->node) {
      slot->wrapper = wrapper;
      return;
    }
  }
  // Keeps the table at most half full: with 16 slots and 7 entries, 2 * 7 + 2 reaches 16, so it
  // grows to 32 before the eighth goes in. A capacity of 0 also lands here and makes the first
  // table.
  if ((2 * doc->binding_count + 2 >= doc->binding_capacity) && !grow(doc)) return;
  // The slot is looked up again because grow may have replaced the array.
  BindingWrapperSlot *slot = find_slot(doc->binding_slots, doc->binding_capacity, node);
  *slot = {node, wrapper};
  ++doc->binding_count;
}

}  // extern "C"
