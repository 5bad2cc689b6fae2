// Source positions of elements: the single-pass parser stores them right
// after each element record it carves (flagged in the record); other
// producers append records to the document's array, found by a scan while
// there are few of them and through an open-addressing table in the
// document's pool beyond that.
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/memory/pool.h"

namespace {

constexpr uint64_t kInitialRecordCapacity = 32;
constexpr uint64_t kScanLimit = 32;
constexpr uint64_t kMinTableCapacity = 32;

uint64_t table_slot(const QuorvelElement *element, uint64_t capacity) {
  uint64_t address = reinterpret_cast<uintptr_t>(element);
  return ((address * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

// Newest record first, so that a re-recorded element reports its latest offsets.
const ElementPositionRecord *scan(const QuorvelDocument *doc, const QuorvelElement *element) {
  for (uint64_t i = doc->positions.count; i-- > 0;) {
    if (doc->positions.records[i].element == element) return &doc->positions.records[i];
  }
  return nullptr;
}

// Brings the table up to date with the record array; false when it cannot
// be carved.
bool refresh_table(QuorvelDocument *doc) {
  auto &pos = doc->positions;
  if (pos.hash && pos.hashed_count == pos.count) return true;
  uint64_t capacity = kMinTableCapacity;
  while (capacity < 2 * pos.count) capacity <<= 1;
  ElementPositionRecord **slots = pos.hash;
  if (!slots || pos.hash_capacity < capacity) {
    slots = static_cast<ElementPositionRecord **>(quorvel_pool_alloc(doc->pool, capacity * sizeof *slots));
    if (!slots) return false;
  } else {
    capacity = pos.hash_capacity;
  }
  std::memset(slots, 0, capacity * sizeof *slots);
  // Oldest to newest: a later record of the same element replaces the earlier.
  for (uint64_t i = 0; i < pos.count; ++i) {
    ElementPositionRecord *record = &pos.records[i];
    uint64_t slot = table_slot(record->element, capacity);
    while (slots[slot] && slots[slot]->element != record->element) slot = (slot + 1) & (capacity - 1);
    slots[slot] = record;
  }
  pos.hash = slots;
  pos.hash_capacity = capacity;
  pos.hashed_count = pos.count;
  return true;
}

const ElementPositionRecord *table_find(const QuorvelDocument *doc, const QuorvelElement *element) {
  const auto &pos = doc->positions;
  for (uint64_t slot = table_slot(element, pos.hash_capacity); pos.hash[slot];
       slot = (slot + 1) & (pos.hash_capacity - 1)) {
    if (pos.hash[slot]->element == element) return pos.hash[slot];
  }
  return nullptr;
}

}  // namespace

int quorvel_elem_pos_record(QuorvelDocument *doc, QuorvelElement *element, uint32_t first, uint32_t second) {
  if (!doc || !element || !doc->pool) return -1;
  auto &pos = doc->positions;
  if (pos.count >= static_cast<uint64_t>(INT_MAX)) return -1;
  if (pos.count == pos.capacity) {
    uint64_t capacity = pos.capacity ? pos.capacity * 2 : kInitialRecordCapacity;
    auto *grown =
        static_cast<ElementPositionRecord *>(quorvel_pool_alloc(doc->pool, capacity * sizeof(ElementPositionRecord)));
    if (!grown) return -1;
    if (pos.count) std::memcpy(grown, pos.records, pos.count * sizeof(ElementPositionRecord));
    pos.records = grown;
    pos.capacity = capacity;
  }
  pos.records[pos.count] = ElementPositionRecord{element, first, second};
  return static_cast<int>(pos.count++);
}

int quorvel_elem_pos_lookup(QuorvelDocument *doc, const QuorvelElement *element, uint32_t *first,
                            uint32_t *second) {
  if (!doc || !element) return 0;
  if (element->flags2 & kElementTrailingPositions) {
    const ElementTrailingPositions *pair = element_trailing_positions(element);
    if (first) *first = pair->first_offset;
    if (second) *second = pair->second_offset;
    return 1;
  }
  if (doc->positions.count == 0) return 0;
  const ElementPositionRecord *found = nullptr;
  if (doc->positions.count > kScanLimit && refresh_table(doc)) {
    found = table_find(doc, element);
  } else {
    found = scan(doc, element);
  }
  if (!found) return 0;
  if (first) *first = found->first_offset;
  if (second) *second = found->second_offset;
  return 1;
}
