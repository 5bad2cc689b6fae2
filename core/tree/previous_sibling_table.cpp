// Open-addressing table child -> previous sibling for one parent per
// document.
#include "core/tree/previous_sibling_table.h"

#include <cstdint>

#include "core/memory/alloc.h"
#include "core/memory/huge_pages.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"

struct PreviousSiblingEntry {
  const QuorvelNode *child;  // NULL: a free slot
  QuorvelNode *previous;
};

struct PreviousSiblingTable {
  const QuorvelElement *parent;   // whose children the entries describe; NULL before the first build
  const QuorvelElement *walked;   // the parent of the last long walk
  PreviousSiblingEntry *slots;
  uint64_t capacity;              // a power of two, or 0
  uint64_t count;
};

namespace {

// Siblings made one after the other lie at rising addresses: slots taken
// in address order keep a run of removals in the same few cache lines
// (the table holds at least twice as many slots as children).
inline uint64_t slot_of(const QuorvelNode *child, uint64_t capacity) {
  return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(child)) >> 4) & (capacity - 1);
}

PreviousSiblingEntry *find_slot(PreviousSiblingEntry *slots, uint64_t capacity, const QuorvelNode *child) {
  uint64_t i = slot_of(child, capacity);
  while (slots[i].child && slots[i].child != child) i = (i + 1) & (capacity - 1);
  return &slots[i];
}

// Gives the table empty slots for `capacity` entries; false, with the
// table emptied, when they cannot be allocated.
bool empty_slots(PreviousSiblingTable *table, uint64_t capacity) {
  if (capacity != table->capacity) {
    auto *slots = static_cast<PreviousSiblingEntry *>(qv::rt_calloc(capacity, sizeof(PreviousSiblingEntry)));
    // The slots of a long list are written all at once, in address order.
    if (slots) qv::advise_huge_pages(slots, capacity * sizeof(PreviousSiblingEntry));
    qv::rt_free(table->slots);
    table->slots = slots;
    table->capacity = slots ? capacity : 0;
  } else {
    for (uint64_t i = 0; i < capacity; ++i) table->slots[i] = PreviousSiblingEntry{};
  }
  table->count = 0;
  table->parent = nullptr;
  return table->slots != nullptr;
}

inline uint64_t capacity_for(uint64_t children) {
  uint64_t capacity = 64;
  while (capacity < 2 * children + 2) capacity *= 2;
  return capacity;
}

// One pass over the children into slots sized for `expected` of them;
// false when more turn up (the table is then left without parent).
bool fill(PreviousSiblingTable *table, const QuorvelElement *parent, uint64_t expected) {
  if (!empty_slots(table, capacity_for(expected))) return false;
  uint64_t children = 0;
  QuorvelNode *previous = nullptr;
  for (QuorvelNode *c = element_first_child(parent); c; previous = c, c = quorvel_node_get_next_sibling(c)) {
    if (++children > expected) return false;
    *find_slot(table->slots, table->capacity, c) = PreviousSiblingEntry{c, previous};
  }
  table->count = children;
  table->parent = parent;
  return true;
}

// Fills the table with the parent's children, in one pass when the
// guess from its element count holds (a text or other leaf beside each
// element), else after counting them; false, with the table emptied,
// when its slots cannot be allocated.
bool build(PreviousSiblingTable *table, const QuorvelElement *parent) {
  if (fill(table, parent, 2 * static_cast<uint64_t>(parent->child_count) + 2)) return true;
  if (!table->slots) return false;
  uint64_t children = 0;
  for (QuorvelNode *c = element_first_child(parent); c; c = quorvel_node_get_next_sibling(c)) ++children;
  return fill(table, parent, children);
}

}  // namespace

bool previous_table_find(const QuorvelDocument *doc, const QuorvelElement *parent, const QuorvelNode *child,
                         QuorvelNode **previous) {
  const PreviousSiblingTable *table = doc ? doc->previous_siblings : nullptr;
  if (!table || table->parent != parent || !table->slots) return false;
  const PreviousSiblingEntry *entry = find_slot(table->slots, table->capacity, child);
  if (entry->child != child) return false;
  QuorvelNode *candidate = entry->previous;
  bool holds = candidate ? node_get_parent(candidate) == &parent->header &&
                               quorvel_node_get_next_sibling(candidate) == child
                         : element_first_child(parent) == child;
  if (!holds) return false;
  *previous = candidate;
  return true;
}

void previous_table_walked(QuorvelDocument *doc, const QuorvelElement *parent, size_t steps) {
  if (!doc || steps <= kPreviousShortWalk) return;
  PreviousSiblingTable *table = doc->previous_siblings;
  if (!table) {
    table = static_cast<PreviousSiblingTable *>(qv::rt_calloc(1, sizeof(PreviousSiblingTable)));
    if (!table) return;
    doc->previous_siblings = table;
  }
  if (table->walked != parent) {
    table->walked = parent;
    return;
  }
  build(table, parent);
}

bool previous_table_prepare(QuorvelDocument *doc, const QuorvelElement *parent) {
  if (!doc || parent->child_count < kPreviousTableAtOnce) return false;
  PreviousSiblingTable *table = doc->previous_siblings;
  if (table && table->parent == parent) return true;
  // The table of another parent is replaced at once only while no other
  // parent's walks are being counted; else the walks decide.
  if (table && table->parent && table->walked != parent) {
    table->walked = parent;
    return false;
  }
  if (!table) {
    table = static_cast<PreviousSiblingTable *>(qv::rt_calloc(1, sizeof(PreviousSiblingTable)));
    if (!table) return false;
    doc->previous_siblings = table;
  }
  table->walked = parent;
  return build(table, parent);
}

void previous_table_unlinked(QuorvelDocument *doc, const QuorvelElement *parent, QuorvelNode *previous,
                             QuorvelNode *next) {
  PreviousSiblingTable *table = doc ? doc->previous_siblings : nullptr;
  if (!table || table->parent != parent || !table->slots || !next) return;
  PreviousSiblingEntry *entry = find_slot(table->slots, table->capacity, next);
  // A child the table has not seen (linked in after it was made) would
  // need a new slot; the check refuses it anyway, so it stays out.
  if (entry->child == next) entry->previous = previous;
}

void previous_table_free(QuorvelDocument *doc) {
  if (!doc->previous_siblings) return;
  qv::rt_free(doc->previous_siblings->slots);
  qv::rt_free(doc->previous_siblings);
  doc->previous_siblings = nullptr;
}
