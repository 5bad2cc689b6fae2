// The map index cache: a few indexed maps per context, each holding the
// shared text it indexes and found again by that text's address.
#include "xpath/index/map_index.h"

#include <cstring>
#include <new>

#include "core/memory/alloc.h"
#include "xpath/index/join_index.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/map_keys.h"
#include "xpath/values/pseudo_node.h"

namespace map_index_slots {

// Maps shorter than this are read entry by entry: the scan costs less than
// building an index.
constexpr size_t kIndexedLength = 2048;
static_assert(kIndexedLength >= kSharedTextFrom, "an indexed map is always a shared text");
constexpr size_t kCachedMaps = 4;

struct ValueSpan {
  size_t offset;
  size_t length;
};

struct IndexedMap {
  XPathSharedText *text = nullptr;  // held; NULL in a free slot
  MapKeyIndex keys;
  qv::GrowableArray<ValueSpan, 16> values;
};

// Indexes the keys of a map text into a fresh slot. False when memory runs
// out or the text is malformed.
bool index_keys(IndexedMap *slot, const char *map) {
  CarrierFieldReader reader{};
  if (!carrier_fields_begin(map, &reader)) return false;
  std::string_view field, value;
  while (carrier_fields_next(&reader, &field, &value)) {
    char *decoded = nullptr;
    std::string_view key = field;
    if (field.find(kCarrierFieldEscape) != std::string_view::npos) {
      bool malformed = false;
      decoded = xpath_carrier_field_decode(field, &malformed);
      if (decoded == nullptr) return false;
      key = decoded;
    }
    size_t held = 0;
    const size_t entry = slot->values.size();
    const bool added = slot->keys.insert(key, entry, &held);
    qv::rt_free(decoded);
    if (!added) return false;
    // The first entry of a key answers, as the scan does.
    const ValueSpan span = held == entry ? ValueSpan{static_cast<size_t>(value.data() - map), value.size()}
                                         : ValueSpan{0, 0};
    if (!slot->values.push(span)) return false;
  }
  return true;
}

void clear_slot(IndexedMap *slot) {
  xpath_shared_text_release(slot->text);
  slot->~IndexedMap();
  new (slot) IndexedMap();
}

}  // namespace map_index_slots

using namespace map_index_slots;

struct XPathMapIndexCache {
  IndexedMap slots[kCachedMaps];
  size_t next = 0;             // the slot the next new map replaces
};

void xpath_map_index_cache_free(XPathMapIndexCache *cache) {
  if (cache == nullptr) return;
  for (IndexedMap &slot : cache->slots) xpath_shared_text_release(slot.text);
  cache->~XPathMapIndexCache();
  qv::rt_free(cache);
}

namespace {

// The slot indexing the shared text, built on first sight; NULL when it
// cannot be had (the caller then scans).
IndexedMap *slot_for(XPathEvalContext *ctx, XPathSharedText *shared, const char *map) {
  XPathMapIndexCache **home = xpath_join_cache_map_indexes(ctx);
  if (home == nullptr) return nullptr;
  if (*home == nullptr) {
    void *memory = qv::rt_alloc(sizeof(XPathMapIndexCache));
    if (memory == nullptr) return nullptr;
    *home = new (memory) XPathMapIndexCache();
  }
  XPathMapIndexCache *cache = *home;
  // The cache holds each text it indexes, so an address seen here is the
  // same unchanged text and no other.
  for (IndexedMap &slot : cache->slots)
    if (slot.text == shared) return &slot;
  IndexedMap *slot = &cache->slots[cache->next];
  cache->next = (cache->next + 1) % kCachedMaps;
  clear_slot(slot);
  if (!index_keys(slot, map)) {
    clear_slot(slot);
    return nullptr;
  }
  xpath_shared_text_hold(shared);
  slot->text = shared;
  return slot;
}

}  // namespace

int xpath_map_find_indexed(XPathEvalContext *ctx, const QuorvelNode *holder, const char *map, std::string_view key,
                           std::string_view *value_field) {
  XPathSharedText *shared = xpath_carrier_shared_text(holder);
  size_t length = 0;
  if (shared == nullptr || xpath_shared_text_chars(shared, &length) != map || length < kIndexedLength)
    return xpath_carrier_map_find(map, key, value_field);
  IndexedMap *found = slot_for(ctx, shared, map);
  if (found == nullptr) return xpath_carrier_map_find(map, key, value_field);
  bool failed = false;
  const size_t entry = found->keys.find(key, &failed);
  if (failed) return -1;
  if (entry == MapKeyIndex::kAbsent) return 0;
  const ValueSpan span = found->values[entry];
  *value_field = std::string_view(map + span.offset, span.length);
  return 1;
}

int xpath_array_find_indexed(XPathEvalContext *ctx, const QuorvelNode *holder, const char *array,
                             std::string_view position, std::string_view *value_field) {
  // Plain digits read as a string key, which is how the array wrote them.
  return xpath_map_find_indexed(ctx, holder, array, position, value_field);
}
