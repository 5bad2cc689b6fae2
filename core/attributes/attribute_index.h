// The per-document attribute index: an open-addressing table that finds an
// attribute of an element by full name in constant expected time, used by
// the setters once an element holds nine or more attributes.
//
// A slot holds an attribute entry {element, FNV-1a of the full name,
// attribute}, an element marker {element, 0, NULL} (the element's chain has
// been entered), a tombstone {element, hash, NULL} (the entry's attribute was
// removed), or nothing (element and attribute NULL). Entries of one element
// may share a hash; a lookup compares names, so the index always answers
// exactly for every entered element.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

struct QuorvelAttribute;

struct AttributeIndexSlot {
  QuorvelElement *element;
  uint32_t hash;
  QuorvelAttribute *attribute;
};

struct AttributeIndex {
  AttributeIndexSlot *slots;
  uint64_t capacity;          // a power of two
  uint64_t occupied;          // slots that are not empty
};

inline constexpr uint64_t kAttributeIndexInitialCapacity = 16;
// Elements with at least this many attributes are looked up through the index.
inline constexpr uint32_t kAttributeIndexThreshold = 9;

// Slot of (element, hash) in a table of `capacity` slots.
uint64_t attribute_index_slot(const QuorvelElement *element, uint32_t hash, uint64_t capacity);

// Looks the full name up for the element through the document's index,
// creating the index and entering the element first when needed (the
// element is marked as indexed). True with *found set (NULL when absent)
// when the index answered; false when it is not available, and the caller
// searches the chain.
bool attribute_index_find(QuorvelDocument *doc, QuorvelElement *element, const char *name, size_t length,
                          QuorvelAttribute **found);
// Enters a new attribute of an element that the index holds. When no slot
// can be had the whole index is dropped (it would no longer answer exactly);
// lookups then fall back to the chains until it is built again.
void attribute_index_add(QuorvelDocument *doc, QuorvelElement *element, QuorvelAttribute *attribute);
// Turns the attribute's entry into a tombstone.
void attribute_index_forget(QuorvelDocument *doc, QuorvelElement *element, const QuorvelAttribute *attribute);
// Releases the slots and the index; NULL is ignored.
void attribute_index_free(AttributeIndex *index);
