// The key tables of an element index build: open addressing with linear
// probing, 256 slots when first used, doubled before an insertion would
// fill seven tenths of them.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/tree/element_index.h"

namespace {

// A power of two, as slot_of and probe wrap by masking with the slot count less one; resize is
// only asked for this count or a doubling, which keeps it so.
constexpr uint64_t kFirstSlotCount = 256;
constexpr uint64_t kHashStart = 0x14650FB0739D0383ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;

uint64_t mix_bytes(uint64_t h, const char *bytes, uint64_t length) {
  for (uint64_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * kHashPrime;
  return h;
}

// The bytes of key and value are hashed as one run, so "ab" with "c" and "a" with "bc" give the
// same h; mixing in key_length tells them apart. The shift folds the high bits into the low ones
// the mask keeps.
uint64_t slot_of(const char *key, uint64_t key_length, const char *value, uint64_t value_length, uint64_t slots) {
  uint64_t h = mix_bytes(mix_bytes(kHashStart, key, key_length), value, value_length);
  uint64_t x = (key_length ^ h) * kHashPrime;
  x ^= x >> 32;
  return x & (slots - 1);
}

bool same_bytes(const char *a, uint64_t a_length, const char *b, uint64_t b_length) {
  if (a_length != b_length) return false;
  // A null pointer equals only another null, so a pair without a value differs from one with an
  // empty value.
  if (!a || !b) return a == b;
  return a_length == 0 || std::memcmp(a, b, a_length) == 0;
}

bool slot_holds(const IndexKeySlot &slot, const char *key, uint64_t key_length, const char *value,
                uint64_t value_length) {
  return same_bytes(slot.key, slot.key_length, key, key_length) &&
         same_bytes(slot.value, slot.value_length, value, value_length);
}

// The slot holding (key, value), or the free slot where it would go.
IndexKeySlot *probe(const IndexKeyTable *table, const char *key, uint64_t key_length, const char *value,
                    uint64_t value_length) {
  uint64_t mask = table->slot_count - 1;
  // Ends only at a match or a free slot, so the table must have slots and at least one of them
  // free; the growth in index_key_table_put keeps that true.
  for (uint64_t i = slot_of(key, key_length, value, value_length, table->slot_count);; i = (i + 1) & mask) {
    IndexKeySlot *slot = &table->slots[i];
    if (!slot->key || slot_holds(*slot, key, key_length, value, value_length)) return slot;
  }
}

bool resize(IndexKeyTable *table, uint64_t slot_count) {
  auto *slots = static_cast<IndexKeySlot *>(qv::rt_calloc(slot_count, sizeof(IndexKeySlot)));
  if (!slots) return false;
  IndexKeyTable grown{slots, slot_count, table->entry_count};
  for (uint64_t i = 0; i < table->slot_count; ++i) {
    const IndexKeySlot &old = table->slots[i];
    // Each pair is probed afresh because its place depends on the slot count.
    if (old.key) *probe(&grown, old.key, old.key_length, old.value, old.value_length) = old;
  }
  qv::rt_free(table->slots);
  *table = grown;
  return true;
}

}  // namespace

bool index_key_table_find(const IndexKeyTable *table, const char *key, uint64_t key_length, const char *value,
                          uint64_t value_length, uint64_t *bucket) {
  if (!table->slots) return false;
  const IndexKeySlot *slot = probe(table, key, key_length, value, value_length);
  if (!slot->key) return false;
  *bucket = slot->bucket;
  return true;
}

bool index_key_table_put(IndexKeyTable *table, const char *key, uint64_t key_length, const char *value,
                         uint64_t value_length, uint64_t bucket) {
  if (!table->slots && !resize(table, kFirstSlotCount)) return false;
  // With 256 slots, the put that finds 179 entries doubles the table first: 180 * 10 reaches 256 *
  // 7 = 1792.
  if ((table->entry_count + 1) * 10 >= table->slot_count * 7) {
    if (table->slot_count > UINT64_MAX / 2 / sizeof(IndexKeySlot) || !resize(table, table->slot_count * 2))
      return false;
  }
  IndexKeySlot *slot = probe(table, key, key_length, value, value_length);
  // A pair already present keeps its first bucket number.
  if (slot->key) return true;
  *slot = IndexKeySlot{key, key_length, value, value_length, bucket};
  ++table->entry_count;
  return true;
}

void index_key_table_release(IndexKeyTable *table) {
  // Key and value bytes are borrowed, so only the slot array is freed.
  qv::rt_free(table->slots);
  *table = IndexKeyTable{nullptr, 0, 0};
}
