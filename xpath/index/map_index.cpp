// The map index cache: a few indexed maps per context, found again by
// length and content.
#include "xpath/index/map_index.h"

#include <cstring>
#include <new>

#include "core/memory/alloc.h"
#include "xpath/index/join_index.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/map_keys.h"

namespace map_index_slots {

// Maps shorter than this are read entry by entry: the scan costs less than
// comparing the text with a cached copy.
constexpr size_t kIndexedLength = 2048;
constexpr size_t kCachedMaps = 4;

struct ValueSpan {
  size_t offset;
  size_t length;
};

struct IndexedMap {
  char *text = nullptr;        // a copy of the map text; NULL in a free slot
  size_t length = 0;
  MapKeyIndex keys;
  qv::GrowableArray<ValueSpan, 16> values;
};

// Builds the index of a map text into a fresh slot. False when memory runs
// out or the text is malformed.
bool build(IndexedMap *slot, const char *map, size_t length) {
  slot->text = static_cast<char *>(qv::rt_alloc(length + 1));
  if (slot->text == nullptr) return false;
  std::memcpy(slot->text, map, length + 1);
  slot->length = length;
  CarrierFieldReader reader{};
  if (!carrier_fields_begin(slot->text, &reader)) return false;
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
    if (held == entry && !slot->values.push(ValueSpan{static_cast<size_t>(value.data() - slot->text), value.size()}))
      return false;
    if (held != entry && !slot->values.push(ValueSpan{0, 0})) return false;
  }
  return true;
}

}  // namespace map_index_slots

using namespace map_index_slots;

struct XPathMapIndexCache {
  IndexedMap slots[kCachedMaps];
  size_t next = 0;             // the slot the next new map replaces
};

namespace map_index_slots {

void clear_slot(IndexedMap *slot) {
  qv::rt_free(slot->text);
  slot->~IndexedMap();
  new (slot) IndexedMap();
}

}  // namespace map_index_slots

void xpath_map_index_cache_free(XPathMapIndexCache *cache) {
  if (cache == nullptr) return;
  for (IndexedMap &slot : cache->slots) qv::rt_free(slot.text);
  cache->~XPathMapIndexCache();
  qv::rt_free(cache);
}

int xpath_map_find_indexed(XPathEvalContext *ctx, const char *map, std::string_view key,
                           std::string_view *value_field) {
  const size_t length = std::strlen(map);
  if (length < kIndexedLength) return xpath_carrier_map_find(map, key, value_field);
  XPathMapIndexCache **home = xpath_join_cache_map_indexes(ctx);
  if (home == nullptr) return xpath_carrier_map_find(map, key, value_field);
  if (*home == nullptr) {
    void *memory = qv::rt_alloc(sizeof(XPathMapIndexCache));
    if (memory == nullptr) return xpath_carrier_map_find(map, key, value_field);
    *home = new (memory) XPathMapIndexCache();
  }
  XPathMapIndexCache *cache = *home;
  IndexedMap *found = nullptr;
  for (IndexedMap &slot : cache->slots)
    if (slot.text != nullptr && slot.length == length && std::memcmp(slot.text, map, length) == 0) found = &slot;
  if (found == nullptr) {
    found = &cache->slots[cache->next];
    cache->next = (cache->next + 1) % kCachedMaps;
    clear_slot(found);
    if (!build(found, map, length)) {
      clear_slot(found);
      return xpath_carrier_map_find(map, key, value_field);
    }
  }
  bool failed = false;
  const size_t entry = found->keys.find(key, &failed);
  if (failed) return -1;
  if (entry == MapKeyIndex::kAbsent) return 0;
  const ValueSpan span = found->values[entry];
  *value_field = std::string_view(map + span.offset, span.length);
  return 1;
}
