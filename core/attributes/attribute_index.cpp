// The document's attribute index: open addressing with linear probing over
// (element, name hash), element markers, tombstones and rebuilds.
#include "core/attributes/attribute_index.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/memory/pool.h"

namespace {

bool is_empty(const AttributeIndexSlot &slot) { return !slot.element && !slot.attribute; }
bool is_marker(const AttributeIndexSlot &slot) { return slot.element && !slot.attribute && slot.hash == 0; }

uint32_t full_name_hash(const QuorvelAttribute *attribute) {
  return quorvel_fnv1a32(attribute_name(attribute), attribute->name ? attribute->name_length : 0);
}

bool names_equal(const QuorvelAttribute *attribute, const char *name, size_t length) {
  return attribute->name && attribute->name_length == length && std::memcmp(attribute->name, name, length) == 0;
}

// Walks the probe sequence of (element, hash) until `stop` accepts a slot
// or an empty slot ends it; returns the accepted slot, or the empty one when
// `want_empty` is set, else NULL. At most capacity slots are visited.
template <typename Stop>
AttributeIndexSlot *probe(AttributeIndex *index, const QuorvelElement *element, uint32_t hash, bool want_empty,
                          Stop stop) {
  uint64_t mask = index->capacity - 1;
  uint64_t at = attribute_index_slot(element, hash, index->capacity);
  for (uint64_t step = 0; step < index->capacity; ++step, at = (at + 1) & mask) {
    AttributeIndexSlot &slot = index->slots[at];
    if (is_empty(slot)) return want_empty ? &slot : nullptr;
    if (stop(slot)) return &slot;
  }
  return nullptr;
}

AttributeIndexSlot *find_entry(AttributeIndex *index, const QuorvelElement *element, uint32_t hash, const char *name,
                               size_t length) {
  return probe(index, element, hash, false, [&](const AttributeIndexSlot &slot) {
    return slot.element == element && slot.hash == hash && slot.attribute &&
           names_equal(slot.attribute, name, length);
  });
}

AttributeIndexSlot *first_empty(AttributeIndex *index, const QuorvelElement *element, uint32_t hash) {
  return probe(index, element, hash, true, [](const AttributeIndexSlot &) { return false; });
}

bool has_marker(AttributeIndex *index, const QuorvelElement *element) {
  return probe(index, element, 0, false, [&](const AttributeIndexSlot &slot) {
    return slot.element == element && is_marker(slot);
  }) != nullptr;
}

AttributeIndex *index_create() {
  auto *index = static_cast<AttributeIndex *>(qv::rt_alloc(sizeof(AttributeIndex)));
  if (!index) return nullptr;
  index->slots =
      static_cast<AttributeIndexSlot *>(qv::rt_calloc(kAttributeIndexInitialCapacity, sizeof(AttributeIndexSlot)));
  if (!index->slots) {
    qv::rt_free(index);
    return nullptr;
  }
  index->capacity = kAttributeIndexInitialCapacity;
  index->occupied = 0;
  return index;
}

// Rebuilds into a table in which the live entries (attribute entries and
// markers) fill less than half: twice the size as the index grows, the same
// size or smaller when tombstones made up the load. Tombstones are dropped.
// On no memory the old table stays.
void rebuild(AttributeIndex *index) {
  uint64_t live = 0;
  for (uint64_t i = 0; i < index->capacity; ++i) {
    const AttributeIndexSlot &slot = index->slots[i];
    if (slot.attribute || is_marker(slot)) ++live;
  }
  uint64_t capacity = kAttributeIndexInitialCapacity;
  while (live * 2 >= capacity) capacity *= 2;
  auto *slots = static_cast<AttributeIndexSlot *>(qv::rt_calloc(capacity, sizeof(AttributeIndexSlot)));
  if (!slots) return;
  AttributeIndex fresh{slots, capacity, 0};
  for (uint64_t i = 0; i < index->capacity; ++i) {
    const AttributeIndexSlot &slot = index->slots[i];
    if (!slot.attribute && !is_marker(slot)) continue;
    *first_empty(&fresh, slot.element, slot.hash) = slot;
    ++fresh.occupied;
  }
  qv::rt_free(index->slots);
  *index = fresh;
}

bool insert(AttributeIndex *index, const AttributeIndexSlot &entry) {
  AttributeIndexSlot *slot = first_empty(index, entry.element, entry.hash);
  if (!slot) return false;
  *slot = entry;
  ++index->occupied;
  if (index->occupied * 10 >= index->capacity * 7) rebuild(index);
  return true;
}

// Enters the element's chain once; the first record of a name wins, as in
// a chain search. False when a slot could not be had.
bool enter(AttributeIndex *index, QuorvelElement *element) {
  if (has_marker(index, element)) return true;
  if (!insert(index, AttributeIndexSlot{element, 0, nullptr})) return false;
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    uint32_t hash = full_name_hash(a);
    if (find_entry(index, element, hash, attribute_name(a), a->name ? a->name_length : 0)) continue;
    if (!insert(index, AttributeIndexSlot{element, hash, a})) return false;
  }
  return true;
}

void drop(QuorvelDocument *doc) {
  attribute_index_free(doc->attribute_index);
  doc->attribute_index = nullptr;
}

}  // namespace

uint64_t attribute_index_slot(const QuorvelElement *element, uint32_t hash, uint64_t capacity) {
  auto e = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element));
  auto f = static_cast<uint32_t>((e ^ (e >> 33)) * 0xED558CCDull);
  auto g = static_cast<uint32_t>(hash * 0x7F4A7C15u);
  auto k = static_cast<uint32_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 32);
  return (f ^ g ^ k) & (capacity - 1);
}

bool attribute_index_find(QuorvelDocument *doc, QuorvelElement *element, const char *name, size_t length,
                          QuorvelAttribute **found) {
  element->flags2 |= kElementInAttrIndex;
  if (!doc->attribute_index) doc->attribute_index = index_create();
  if (!doc->attribute_index) return false;
  if (!enter(doc->attribute_index, element)) {
    drop(doc);
    return false;
  }
  AttributeIndexSlot *slot = find_entry(doc->attribute_index, element, quorvel_fnv1a32(name, length), name, length);
  *found = slot ? slot->attribute : nullptr;
  return true;
}

void attribute_index_add(QuorvelDocument *doc, QuorvelElement *element, QuorvelAttribute *attribute) {
  AttributeIndex *index = doc ? doc->attribute_index : nullptr;
  // An element not entered yet is entered from its chain when next looked up.
  if (!index || !has_marker(index, element)) return;
  if (!insert(index, AttributeIndexSlot{element, full_name_hash(attribute), attribute})) drop(doc);
}

void attribute_index_forget(QuorvelDocument *doc, QuorvelElement *element, const QuorvelAttribute *attribute) {
  AttributeIndex *index = doc ? doc->attribute_index : nullptr;
  if (!index) return;
  AttributeIndexSlot *slot = probe(index, element, full_name_hash(attribute), false,
                                   [&](const AttributeIndexSlot &s) { return s.element == element && s.attribute == attribute; });
  if (slot) slot->attribute = nullptr;
}

void attribute_index_free(AttributeIndex *index) {
  if (!index) return;
  qv::rt_free(index->slots);
  qv::rt_free(index);
}
