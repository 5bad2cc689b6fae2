// The machine's operand stack, node-set values and the duplicate check of
// its kernels.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/vm/vm_internal.h"

// Moves operand values in and out of a run: a push hands the value over, even when it fails, a pop
// gives it to the caller, and the destructor frees what remains. Push reports trouble only through
// `failed`, which nothing here clears, so the null of a failed call can be pushed directly. The
// node-set helpers pop a result and unwrap its array, or wrap an array again. VmSeenNodes is
// separate: an open-addressing set of node pointers that tells a first sighting from a repeat.
void vm_push(VmStack *stack, QuorvelXPathResult *value) {
  if (value == nullptr) {
    stack->failed = 1;
    return;
  }
  if (stack->count == stack->capacity) {
    uint64_t capacity = stack->capacity * 2;
    bool first = stack->items == stack->first;
    // The built-in first buffer must not be resized as heap memory, so the first growth allocates
    // afresh and copies it below.
    auto *grown = static_cast<QuorvelXPathResult **>(
        qv::rt_realloc(first ? nullptr : stack->items, capacity * sizeof(QuorvelXPathResult *)));
    if (grown == nullptr) {
      xpath_result_free(value);
      stack->failed = 1;
      return;
    }
    if (first) std::memcpy(grown, stack->first, sizeof stack->first);
    stack->items = grown;
    stack->capacity = capacity;
  }
  stack->items[stack->count++] = value;
}

VmStack::~VmStack() {
  while (count > 0) xpath_result_free(items[--count]);
  if (items != first) qv::rt_free(items);
}

QuorvelXPathResult *vm_pop(VmStack *stack) {
  if (stack->count == 0) {
    stack->failed = 1;
    return nullptr;
  }
  return stack->items[--stack->count];
}

XPathNodeArray *vm_pop_nodes(VmStack *stack) {
  QuorvelXPathResult *value = vm_pop(stack);
  if (value == nullptr) return nullptr;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    xpath_result_free(value);
    stack->failed = 1;
    return nullptr;
  }
  XPathNodeArray *array = value->value.nodes;
  // Detached first, so that freeing the wrapper leaves the array to the caller.
  value->value.nodes = nullptr;
  xpath_result_free(value);
  if (array == nullptr) array = xpath_nodeset_new();
  if (array == nullptr) stack->failed = 1;
  return array;
}

XPathNodeArray *vm_pop_step_input(VmStack *stack) {
  XPathNodeArray *array = vm_pop_nodes(stack);
  if (array == nullptr) return nullptr;
  for (uint64_t i = 0; i < array->count; ++i) {
    if (xpath_item_is_marker(array->items[i]) || xpath_item_is_node(array->items[i])) continue;
    xpath_nodeset_free(array);
    stack->failed = 1;
    return nullptr;
  }
  return array;
}

QuorvelXPathResult *vm_nodes_result(XPathNodeArray *array) {
  if (array == nullptr) return nullptr;
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  result->value.nodes = array;
  return result;
}

VmSeenNodes::~VmSeenNodes() { qv::rt_free(slots_); }

namespace {

uint64_t slot_of(const QuorvelNode *node, uint64_t mask) {
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
  bits ^= bits >> 29;
  bits *= 0x9E3779B97F4A7C15ull;
  return (bits >> 17) & mask;
}

}  // namespace

bool VmSeenNodes::grow() {
  uint64_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
  auto *slots = static_cast<const QuorvelNode **>(qv::rt_calloc(capacity, sizeof(QuorvelNode *)));
  if (slots == nullptr) return false;
  for (uint64_t i = 0; i < capacity_; ++i) {
    if (slots_[i] == nullptr) continue;
    // The mask has changed with the capacity, so each entry needs a new slot.
    uint64_t at = slot_of(slots_[i], capacity - 1);
    while (slots[at] != nullptr) at = (at + 1) & (capacity - 1);
    slots[at] = slots_[i];
  }
  qv::rt_free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

int VmSeenNodes::insert(const QuorvelNode *node) {
  // At most half the slots fill, so probing always meets a free one: with 64 slots, the 33rd
  // insert gives 66 > 64 and doubles the table. The node must not be null, which marks a free
  // slot.
  if ((count_ + 1) * 2 > capacity_ && !grow()) return -1;
  uint64_t at = slot_of(node, capacity_ - 1);
  while (slots_[at] != nullptr) {
    if (slots_[at] == node) return 0;
    at = (at + 1) & (capacity_ - 1);
  }
  slots_[at] = node;
  ++count_;
  return 1;
}
