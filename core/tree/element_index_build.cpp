// Building the element index. A first walk counts the elements and
// attributes below the root element; one block sized from those counts then
// holds the record, the preorder and subtree-end arrays, every bucket's
// entries and the build's scratch, and a second walk records each element's
// position and subtree end and the numbers of the name, attribute and value
// it is filed under. A second block, sized once the walk is done, holds the
// buckets and their keys, and a pass over the recorded numbers fills the
// buckets. No bucket grows and nothing is allocated per element; both blocks
// come from and go back to the retained blocks, so that the index of the next
// document reuses these pages.
//
// Names are looked up through small caches in front of the key tables:
// element local names are shared by the elements of one name, and a
// document uses few attribute names. A block or table that cannot be had
// fails the whole build: an index missing entries would answer queries
// wrongly.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_index.h"
#include "core/tree/element_index_blocks.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kCacheSlots = 256;
constexpr uint64_t kHashStart = 0x14650FB0739D0383ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;

uintptr_t address(const QuorvelElement *element) { return reinterpret_cast<uintptr_t>(element); }

// Bytes rounded up to whole 8-byte words, so that every part stays aligned.
uint64_t rounded(uint64_t bytes) { return (bytes + 7) / 8 * 8; }

// A key met by the walk: bytes borrowed from the tree until the layout
// copies them, and the entries filed under it.
struct KeyCount {
  const char *key;
  uint64_t length;
  uint64_t count;
  uint32_t owner;   // attribute number of a value; kNone otherwise
  uint32_t slot;    // place among its owner's values
  uint64_t values;  // distinct non-empty values of an attribute
};

struct AttributeEntry {
  uint32_t attribute;
  uint32_t value;  // kNone: empty value, filed under the name only
  uint64_t position;
};

// A direct-mapped cache from a name to its number, by the name hash the
// element or attribute record holds.
struct NameCache {
  struct Slot {
    const char *key;
    uint64_t length;
    uint32_t number;
  };
  Slot slots[kCacheSlots] = {};
};

bool same_name(const char *a, const char *b, uint64_t length) {
  if (a == b) return true;
  for (uint64_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Elements and attributes below the root element, the latter as the
// elements count them.
struct Census {
  uint64_t elements = 0;
  uint64_t attributes = 0;
};

Census take_census(QuorvelElement *root) {
  Census census;
  walk_element_subtree(
      root,
      [&census](QuorvelElement *e) {
        ++census.elements;
        census.attributes += e->attribute_count;
        return true;
      },
      [](QuorvelElement *) {});
  return census;
}

// Hands out the parts of a block in order.
struct Carver {
  char *cursor;
  template <typename T>
  T *take(uint64_t count) {
    T *part = reinterpret_cast<T *>(cursor);
    cursor += rounded(count * sizeof(T));
    return part;
  }
  char *key(const char *text, uint64_t length) {
    char *copy = cursor;
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    cursor += length + 1;
    return copy;
  }
};

// The parts of the main block, for `n` elements and `a` attributes.
struct MainParts {
  ElementIndex *index;
  QuorvelElement **preorder;
  uint64_t *subtree_ends;
  uint64_t *address_order;
  QuorvelElement **elements;  // every bucket's entries, n + 2a at most
  uint64_t *positions;
  uint32_t *name_of;          // name number per position, kNone when unnamed
  AttributeEntry *entries;
  KeyCount *value_keys;
  uint32_t *value_slots;      // open addressing over value_keys
  uint64_t value_slot_count;
};

uint64_t value_slot_count(uint64_t attributes) {
  uint64_t slots = 16;
  while (slots < attributes * 2) slots *= 2;
  return slots;
}

// Bytes of the main block; 0 when the counts overflow it.
uint64_t main_size(uint64_t n, uint64_t a) {
  if (n > (uint64_t{1} << 40) || a > (uint64_t{1} << 40)) return 0;
  uint64_t filed = n + 2 * a;
  return kElementIndexHeaderSize + rounded(sizeof(ElementIndex)) + 3 * n * 8 + 2 * filed * 8 + rounded(n * 4) +
         a * sizeof(AttributeEntry) + a * sizeof(KeyCount) + value_slot_count(a) * 4;
}

MainParts carve_main(char *block, uint64_t n, uint64_t a) {
  Carver carver{block + kElementIndexHeaderSize};
  MainParts parts;
  parts.index = carver.take<ElementIndex>(1);
  parts.preorder = carver.take<QuorvelElement *>(n);
  parts.subtree_ends = carver.take<uint64_t>(n);
  parts.address_order = carver.take<uint64_t>(n);
  parts.elements = carver.take<QuorvelElement *>(n + 2 * a);
  parts.positions = carver.take<uint64_t>(n + 2 * a);
  parts.name_of = carver.take<uint32_t>(n);
  parts.entries = carver.take<AttributeEntry>(a);
  parts.value_keys = carver.take<KeyCount>(a);
  parts.value_slot_count = value_slot_count(a);
  parts.value_slots = carver.take<uint32_t>(parts.value_slot_count);
  std::memset(parts.value_slots, 0xFF, parts.value_slot_count * sizeof(uint32_t));
  return parts;
}

struct Builder {
  QuorvelDocument *doc;
  MainParts parts;
  Census limits;
  PreorderRecorder order;
  IndexKeyTable names{};
  IndexKeyTable attributes{};
  qv::GrowableArray<KeyCount, 16> name_keys;
  qv::GrowableArray<KeyCount, 16> attribute_keys;
  NameCache name_cache;
  NameCache attribute_cache;
  uint64_t entry_count = 0;    // attribute entries recorded
  uint64_t value_count = 0;    // distinct values
  uint64_t named = 0;          // positions with a name
  uint64_t valued = 0;         // attribute entries with a value
  uint64_t key_bytes = 0;      // bytes of every key, terminators included

  Builder(QuorvelDocument *d, const MainParts &p, Census c)
      : doc(d), parts(p), limits(c), order{p.preorder, p.subtree_ends, c.elements} {}
  ~Builder() {
    index_key_table_release(&names);
    index_key_table_release(&attributes);
  }
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;

  // The number of a name in `table`, added at the end of `keys` when new;
  // kNone when memory runs out.
  uint32_t number(IndexKeyTable *table, qv::GrowableArray<KeyCount, 16> *keys, const char *text, uint64_t length) {
    uint64_t found = 0;
    if (index_key_table_find(table, text, length, nullptr, 0, &found)) return static_cast<uint32_t>(found);
    uint64_t next = keys->size();
    if (next >= kNone || !keys->push(KeyCount{text, length, 0, kNone, 0, 0}) ||
        !index_key_table_put(table, text, length, nullptr, 0, next))
      return kNone;
    key_bytes += length + 1;
    return static_cast<uint32_t>(next);
  }

  uint32_t cached(NameCache *cache, uint16_t hash, IndexKeyTable *table, qv::GrowableArray<KeyCount, 16> *keys,
                  const char *text, uint64_t length) {
    NameCache::Slot &slot = cache->slots[hash % kCacheSlots];
    if (slot.key && slot.length == length && same_name(slot.key, text, length)) return slot.number;
    uint32_t n = number(table, keys, text, length);
    if (n != kNone) slot = NameCache::Slot{text, length, n};
    return n;
  }

  // The number of the value among those of the attribute, added when new.
  uint32_t value_number(uint32_t attribute, const char *text, uint64_t length) {
    uint64_t h = (kHashStart ^ attribute) * kHashPrime;
    for (uint64_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * kHashPrime;
    h ^= h >> 29;
    uint64_t mask = parts.value_slot_count - 1;
    for (uint64_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t n = parts.value_slots[i];
      if (n == kNone) {
        KeyCount &owner = attribute_keys[attribute];
        if (owner.values >= kNone) return kNone;
        n = static_cast<uint32_t>(value_count++);
        parts.value_keys[n] = KeyCount{text, length, 0, attribute, static_cast<uint32_t>(owner.values++), 0};
        parts.value_slots[i] = n;
        key_bytes += length + 1;
        return n;
      }
      const KeyCount &key = parts.value_keys[n];
      if (key.owner == attribute && key.length == length && std::memcmp(key.key, text, length) == 0) return n;
    }
  }

  // Files the element's attributes: each under its name, and under its
  // value when that is not empty (pending references decoded, as the
  // attribute getters read them).
  bool file_attributes(QuorvelElement *e, uint64_t p) {
    for (QuorvelAttribute *a = attribute_first(e); a; a = attribute_next(a)) {
      if (!a->name || a->name_length == 0) continue;
      if (entry_count == limits.attributes) return false;  // more than the element counts
      uint32_t attribute = cached(&attribute_cache, attribute_hash_filled(a), &attributes, &attribute_keys, a->name, a->name_length);
      if (attribute == kNone) return false;
      bool out_of_memory = false;
      const char *value = attribute_value_checked(a, doc, &out_of_memory);
      if (out_of_memory) return false;  // the raw value, references and all, is no key
      uint64_t length = (a->hash & kAttributePending) ? std::strlen(value) : a->value_length & kAttributeLengthMask;
      uint32_t filed = kNone;
      if (*value) {
        filed = value_number(attribute, value, length);
        if (filed == kNone) return false;
        ++parts.value_keys[filed].count;
        ++valued;
      }
      ++attribute_keys[attribute].count;
      parts.entries[entry_count++] = AttributeEntry{attribute, filed, p};
    }
    return true;
  }

  // Records the element at the next position with the numbers it is filed under.
  bool enter(QuorvelElement *e) {
    if (!order.enter(e)) return false;
    uint64_t p = order.count - 1;
    const char *name = element_local_name(e);
    uint32_t filed = kNone;
    if (name && *name) {
      uint64_t length = e->name_length < 255 ? e->name_length : std::strlen(name);
      filed = cached(&name_cache, e->name_hash, &names, &name_keys, name, length);
      if (filed == kNone) return false;
      ++name_keys[filed].count;
      ++named;
    }
    parts.name_of[p] = filed;
    return file_attributes(e, p);
  }
};

// Points a bucket at its share of the entry arrays; the fill counts up again.
template <typename Bucket>
void place(Bucket *bucket, uint64_t size, QuorvelElement ***elements, uint64_t **positions) {
  bucket->elements = *elements;
  bucket->positions = *positions;
  bucket->capacity = size;
  bucket->count = 0;
  *elements += size;
  *positions += size;
}

template <typename Bucket>
void file(Bucket *bucket, QuorvelElement *element, uint64_t position) {
  bucket->elements[bucket->count] = element;
  bucket->positions[bucket->count] = position;
  ++bucket->count;
}

// Fills the record and its buckets from what the walk recorded, with the
// buckets and keys in their own block; false when that block cannot be had.
bool lay_out(const Builder &b, ElementIndexHeader *header) {
  const MainParts &parts = b.parts;
  const uint64_t names = b.name_keys.size();
  const uint64_t attributes = b.attribute_keys.size();
  const uint64_t values = b.value_count;
  const uint64_t size = rounded(names * sizeof(ElementIndexBucket)) +
                        rounded(attributes * sizeof(ElementIndexAttrBucket)) +
                        rounded(values * sizeof(ElementIndexBucket)) + b.key_bytes + 1;
  header->keys = index_block_obtain(size);
  if (!header->keys.block) return false;
  Carver carver{static_cast<char *>(header->keys.block)};
  ElementIndex *index = parts.index;
  *index = ElementIndex{};
  index->name_buckets = carver.take<ElementIndexBucket>(names);
  index->name_bucket_count = index->name_bucket_capacity = names;
  index->attr_buckets = carver.take<ElementIndexAttrBucket>(attributes);
  index->attr_bucket_count = index->attr_bucket_capacity = attributes;
  ElementIndexBucket *value_buckets = carver.take<ElementIndexBucket>(values);
  index->preorder = parts.preorder;
  index->subtree_ends = parts.subtree_ends;
  index->element_count = b.order.count;
  index->address_order = b.order.rising ? nullptr : parts.address_order;
  QuorvelElement **elements = parts.elements;
  uint64_t *positions = parts.positions;

  for (uint64_t i = 0; i < names; ++i) {
    ElementIndexBucket *bucket = &index->name_buckets[i];
    *bucket = ElementIndexBucket{};
    bucket->key = carver.key(b.name_keys[i].key, b.name_keys[i].length);
    bucket->key_length = b.name_keys[i].length;
    place(bucket, b.name_keys[i].count, &elements, &positions);
  }
  for (uint64_t i = 0, next_value = 0; i < attributes; ++i) {
    ElementIndexAttrBucket *bucket = &index->attr_buckets[i];
    *bucket = ElementIndexAttrBucket{};
    bucket->name = carver.key(b.attribute_keys[i].key, b.attribute_keys[i].length);
    bucket->name_length = b.attribute_keys[i].length;
    place(bucket, b.attribute_keys[i].count, &elements, &positions);
    // The values of one attribute lie together, in the order first met.
    bucket->value_buckets = value_buckets + next_value;
    bucket->value_bucket_count = bucket->value_bucket_capacity = b.attribute_keys[i].values;
    next_value += bucket->value_bucket_count;
  }
  for (uint64_t v = 0; v < values; ++v) {
    const KeyCount &value = parts.value_keys[v];
    ElementIndexBucket *bucket = &index->attr_buckets[value.owner].value_buckets[value.slot];
    *bucket = ElementIndexBucket{};
    bucket->key = carver.key(value.key, value.length);
    bucket->key_length = value.length;
    place(bucket, value.count, &elements, &positions);
  }

  for (uint64_t p = 0; p < b.order.count; ++p)
    if (parts.name_of[p] != kNone) file(&index->name_buckets[parts.name_of[p]], parts.preorder[p], p);
  for (uint64_t i = 0; i < b.entry_count; ++i) {
    const AttributeEntry &entry = parts.entries[i];
    ElementIndexAttrBucket *bucket = &index->attr_buckets[entry.attribute];
    QuorvelElement *element = parts.preorder[entry.position];
    file(bucket, element, entry.position);
    if (entry.value != kNone) file(&bucket->value_buckets[parts.value_keys[entry.value].slot], element, entry.position);
  }
  if (!b.order.rising) element_index_sort_by_address(index);
  return true;
}

}  // namespace

uint64_t count_elements(QuorvelElement *element) { return take_census(element).elements; }

// A heap sort: no recursion and no memory beyond the array.
void element_index_sort_by_address(ElementIndex *index) {
  uint64_t n = index->element_count;
  for (uint64_t i = 0; i < n; ++i) index->address_order[i] = i;
  QuorvelElement **preorder = index->preorder;
  auto before = [preorder](uint64_t x, uint64_t y) { return address(preorder[x]) < address(preorder[y]); };
  std::make_heap(index->address_order, index->address_order + n, before);
  std::sort_heap(index->address_order, index->address_order + n, before);
}

extern "C" {

QUORVEL_API ElementIndex *quorvel_element_index_build(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  QuorvelElement *root = document_root_element(doc);
  if (!root) return nullptr;
  Census census = take_census(root);
  uint64_t size = main_size(census.elements, census.attributes);
  if (size == 0 || size > SIZE_MAX) return nullptr;
  IndexBlock main = index_block_obtain(size);
  if (!main.block) return nullptr;
  auto *header = static_cast<ElementIndexHeader *>(main.block);
  *header = ElementIndexHeader{main, IndexBlock{nullptr, 0, nullptr}, nullptr};
  MainParts parts = carve_main(static_cast<char *>(main.block), census.elements, census.attributes);
  bool built;
  {
    Builder builder(doc, parts, census);
    built = walk_element_subtree(
                root, [&builder](QuorvelElement *e) { return builder.enter(e); },
                [&builder](QuorvelElement *) { builder.order.leave(); }) &&
            lay_out(builder, header);
  }
  if (!built) {
    index_block_give(main);
    return nullptr;
  }
  return parts.index;
}

}  // extern "C"
