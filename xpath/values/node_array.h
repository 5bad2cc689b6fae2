// Node arrays: the items of a node-set result, with 16 inline slots, and
// the ownership flags that say which pseudo-nodes the array frees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

inline constexpr size_t kNodeArrayInlineSlots = 16;

struct XPathNodeArray {
  QuorvelNode **items;         // the inline slots or a heap array
  uint64_t count;
  uint64_t capacity;
  uint32_t owns_attributes;    // attribute pseudo-nodes are freed with the array
  uint32_t owns_namespaces;    // namespace pseudo-nodes likewise
  uint32_t owns_carriers;      // item carriers likewise
  uint32_t sequence;           // an item sequence rather than a node set
  QuorvelNode *inline_slots[kNodeArrayInlineSlots];  // first slot links the pool
  // A verdict of xpath_nodeset_known_ordered: the items were in document
  // order while the array held `ordered_count` items from `ordered_first`
  // to `ordered_last` and the document's mutation counter read
  // `ordered_stamp`. Cleared by every change the array functions make.
  uint64_t ordered_count;
  const QuorvelNode *ordered_first;
  const QuorvelNode *ordered_last;
  uint32_t ordered_stamp;
  uint32_t ordered_known;
};

static_assert(sizeof(XPathNodeArray) == 40 + 8 * kNodeArrayInlineSlots + 32);
static_assert(offsetof(XPathNodeArray, count) == 8);
static_assert(offsetof(XPathNodeArray, owns_attributes) == 24);
static_assert(offsetof(XPathNodeArray, sequence) == 36);
static_assert(offsetof(XPathNodeArray, inline_slots) == 40);

// Pointer values up to 4095 are markers, never nodes.
inline bool xpath_item_is_marker(const void *item) { return reinterpret_cast<uintptr_t>(item) < 4096; }

XPathNodeArray *xpath_nodeset_new();
// Above 16 a zeroed heap array of that capacity; NULL when it cannot be made.
XPathNodeArray *xpath_nodeset_new_with_capacity(uint64_t capacity);
// Appends an item, growing by doubling. NULL arrays and marker values are
// ignored (QUORVEL_OK). QUORVEL_ERROR_MEMORY when the array cannot grow: the
// item is not stored and the caller must fail rather than go on with a
// truncated set.
QuorvelStatus xpath_nodeset_add(XPathNodeArray *array, QuorvelNode *item);
// Appends any value without the checks, for the hot loops; same growth and
// the same failure status.
QuorvelStatus xpath_nodeset_add_fast(XPathNodeArray *array, QuorvelNode *item);
// Makes room for at least `capacity` items (by doubling); a failure leaves
// the array unchanged.
QuorvelStatus xpath_nodeset_reserve(XPathNodeArray *array, uint64_t capacity);
// Frees an attribute, namespace or carrier pseudo-node with its strings;
// other kinds are left alone.
void xpath_nodeset_dispose_node(QuorvelNode *item);
// Disposes the owned pseudo-nodes, frees a heap item array and pools the
// record (or frees it when the pool is full).
void xpath_nodeset_free(XPathNodeArray *array);
// A copy that owns copies of the pseudo-nodes the source owns and shares
// every other item; NULL (nothing half-built) when memory runs out.
XPathNodeArray *xpath_nodeset_deep_copy(const XPathNodeArray *source);
// Moves every item of `source` to the end of `target`, with the ownership of
// the pseudo-nodes among them: afterwards `source` owns nothing. Where one
// side owns a kind of pseudo-node and the other only borrows some of that
// kind, the borrowed ones are copied first so that a single flag stays true
// for the whole array. QUORVEL_ERROR_MEMORY leaves both arrays as they were
// in meaning (every item still owned exactly once), possibly with some
// borrowed pseudo-nodes of `target` already replaced by owned copies.
QuorvelStatus xpath_nodeset_move_items(XPathNodeArray *target, XPathNodeArray *source);
// Appends item `index` of `source` to `target` as xpath_nodeset_add_item_copy
// does, except that a pseudo-node `source` owns is moved, not copied: its
// slot in `source` becomes an empty marker. Markers are skipped. False when
// memory runs out, with `source` unchanged.
bool xpath_nodeset_take_item(XPathNodeArray *target, XPathNodeArray *source, uint64_t index);

// Clears the header of a fresh or pooled record (items on the inline slots).
void node_array_reset(XPathNodeArray *array);
