// The document's own element index, filled as queries ask. One walk
// records the preorder, the subtree ends and each element's name hash (a
// dense array); the bucket of a local name is made by the first lookup of
// that name, from one pass over the hash array that reads an element only
// where the hash matches. The bucket of an attribute name, with the buckets
// of its values, is made by one pass over the elements' attributes. A
// document's queries ask for a few names: making those alone keeps a second
// query from paying for every name of the document.
//
// Buckets are carved from chunks that come from (and go back to) the
// retained blocks, never one allocation per element. A name absent from
// the document is remembered as an empty bucket, so that asking again costs
// no pass.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_index.h"
#include "core/tree/element_index_blocks.h"

namespace {

constexpr uint64_t kLazyNameSlots = 256;
constexpr uint64_t kLazyChunkSize = 64 * 1024;
constexpr uint32_t kNoLazyValue = UINT32_MAX;
constexpr uint64_t kValueHashStart = 0x14650FB0739D0383ull;
constexpr uint64_t kValueHashPrime = 0x100000001B3ull;

uint64_t in_words(uint64_t bytes) { return (bytes + 7) / 8 * 8; }

}  // namespace

struct LazyChunk {
  IndexBlock block;
  LazyChunk *next;
};

struct LazyNameEntry {
  ElementIndexBucket bucket;
  LazyNameEntry *next;
};

struct LazyAttrEntry {
  ElementIndexAttrBucket bucket;
  LazyAttrEntry *next;
};

struct LazyIndexState {
  QuorvelDocument *doc;
  uint16_t *hashes;  // local-name hash per preorder position
  LazyNameEntry *names[kLazyNameSlots];
  LazyAttrEntry *attributes;
  LazyChunk *chunks;
  char *cursor;  // free bytes of the newest chunk
  char *end;
};

namespace {

// `bytes` from the newest chunk, or from a new one when they do not fit;
// NULL when memory runs out.
void *take_bytes(LazyIndexState *s, uint64_t bytes) {
  bytes = in_words(bytes);
  if (static_cast<uint64_t>(s->end - s->cursor) < bytes) {
    const uint64_t head = in_words(sizeof(LazyChunk));
    if (bytes > SIZE_MAX - head) return nullptr;
    uint64_t size = head + bytes < kLazyChunkSize ? kLazyChunkSize : head + bytes;
    IndexBlock block = index_block_obtain(size);
    if (!block.block) return nullptr;
    auto *chunk = static_cast<LazyChunk *>(block.block);
    *chunk = LazyChunk{block, s->chunks};
    s->chunks = chunk;
    s->cursor = static_cast<char *>(block.block) + head;
    s->end = static_cast<char *>(block.block) + block.size;
  }
  void *part = s->cursor;
  s->cursor += bytes;
  return part;
}

// Room for a bucket of `count` entries keyed by the bytes; false when
// memory runs out.
bool shape_bucket(LazyIndexState *s, ElementIndexBucket *bucket, uint64_t count, const char *key, uint64_t length) {
  *bucket = ElementIndexBucket{};
  if (count > (uint64_t{1} << 40)) return false;
  bucket->elements = static_cast<QuorvelElement **>(take_bytes(s, count * sizeof(QuorvelElement *)));
  bucket->positions = static_cast<uint64_t *>(take_bytes(s, count * sizeof(uint64_t)));
  bucket->key = static_cast<char *>(take_bytes(s, length + 1));
  if (!bucket->elements || !bucket->positions || !bucket->key) return false;
  if (length) std::memcpy(bucket->key, key, length);
  bucket->key[length] = '\0';
  bucket->key_length = length;
  bucket->capacity = count;
  return true;
}

void file_entry(ElementIndexBucket *bucket, QuorvelElement *element, uint64_t position) {
  bucket->elements[bucket->count] = element;
  bucket->positions[bucket->count] = position;
  ++bucket->count;
}

bool has_local_name(const QuorvelElement *e, const char *local, uint64_t length) {
  const char *name = element_local_name(e);
  if (!name) return false;
  uint64_t own = e->name_length < 255 ? e->name_length : std::strlen(name);
  return own == length && std::memcmp(name, local, length) == 0;
}

// Makes the bucket of a local name from the hash array: a count of the
// positions whose hash matches sizes the bucket (no element is read for
// it), and one pass reads the names of those positions alone.
LazyNameEntry *make_name(LazyIndexState *s, const ElementIndex *index, const char *local, uint64_t length,
                         uint16_t hash) {
  const uint16_t *hashes = s->hashes;
  const uint64_t n = index->element_count;
  uint64_t matches = 0;
  for (uint64_t p = 0; p < n; ++p) matches += hashes[p] == hash;
  auto *entry = static_cast<LazyNameEntry *>(take_bytes(s, sizeof(LazyNameEntry)));
  if (!entry || !shape_bucket(s, &entry->bucket, matches, local, length)) return nullptr;
  for (uint64_t p = 0; p < n; ++p)
    if (hashes[p] == hash && has_local_name(index->preorder[p], local, length))
      file_entry(&entry->bucket, index->preorder[p], p);
  return entry;
}

// A carrier of the attribute: its value (pending references decoded, as
// the attribute getters read them).
struct Carried {
  const char *value;
  uint64_t length;
  uint32_t number;  // its value's number; kNoLazyValue when empty
};

struct ValueKey {
  const char *text;
  uint64_t length;
  uint64_t count;
};

// Numbers the distinct non-empty values of the carriers in the order first
// met; returns how many there are.
uint64_t number_values(Carried *carried, uint64_t count, ValueKey *keys, uint32_t *slots, uint64_t slot_count) {
  uint64_t values = 0;
  const uint64_t mask = slot_count - 1;
  for (uint64_t c = 0; c < count; ++c) {
    Carried &item = carried[c];
    item.number = kNoLazyValue;
    if (item.length == 0) continue;
    uint64_t h = kValueHashStart;
    for (uint64_t i = 0; i < item.length; ++i) h = (h ^ static_cast<unsigned char>(item.value[i])) * kValueHashPrime;
    h ^= h >> 29;
    for (uint64_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t v = slots[i];
      if (v == kNoLazyValue) {
        v = static_cast<uint32_t>(values++);
        keys[v] = ValueKey{item.value, item.length, 0};
        slots[i] = v;
      } else if (keys[v].length != item.length || std::memcmp(keys[v].text, item.value, item.length) != 0) {
        continue;
      }
      ++keys[v].count;
      item.number = v;
      break;
    }
  }
  return values;
}

// Fills the attribute bucket's value buckets from its carriers.
bool make_values(LazyIndexState *s, ElementIndexAttrBucket *bucket, Carried *carried) {
  const uint64_t count = bucket->count;
  uint64_t slot_count = 16;
  while (slot_count < count * 2) slot_count *= 2;
  auto *keys = static_cast<ValueKey *>(qv::rt_alloc(count * sizeof(ValueKey) + 1));
  auto *slots = static_cast<uint32_t *>(qv::rt_alloc(slot_count * sizeof(uint32_t)));
  bool made = keys && slots;
  if (made) {
    std::memset(slots, 0xFF, slot_count * sizeof(uint32_t));
    uint64_t values = number_values(carried, count, keys, slots, slot_count);
    bucket->value_buckets = static_cast<ElementIndexBucket *>(take_bytes(s, values * sizeof(ElementIndexBucket)));
    made = bucket->value_buckets != nullptr;
    for (uint64_t v = 0; made && v < values; ++v)
      made = shape_bucket(s, &bucket->value_buckets[v], keys[v].count, keys[v].text, keys[v].length);
    if (made) {
      bucket->value_bucket_count = bucket->value_bucket_capacity = values;
      for (uint64_t c = 0; c < count; ++c)
        if (carried[c].number != kNoLazyValue)
          file_entry(&bucket->value_buckets[carried[c].number], bucket->elements[c], bucket->positions[c]);
    }
  }
  qv::rt_free(keys);
  qv::rt_free(slots);
  return made;
}

// Makes the bucket of an attribute name, with its values.
LazyAttrEntry *make_attr(LazyIndexState *s, const ElementIndex *index, const char *name, uint64_t length) {
  const uint16_t hash = attribute_name_hash(name, length);
  const uint64_t n = index->element_count;
  uint64_t count = 0;
  for (uint64_t p = 0; p < n; ++p)
    for (QuorvelAttribute *a = attribute_first(index->preorder[p]); a; a = attribute_next(a))
      if (attribute_name_is(a, name, length, hash)) {
        ++count;
        break;
      }
  auto *entry = static_cast<LazyAttrEntry *>(take_bytes(s, sizeof(LazyAttrEntry)));
  if (!entry) return nullptr;
  ElementIndexBucket shaped;
  if (!shape_bucket(s, &shaped, count, name, length)) return nullptr;
  ElementIndexAttrBucket *bucket = &entry->bucket;
  *bucket = ElementIndexAttrBucket{};
  bucket->name = shaped.key;
  bucket->name_length = length;
  bucket->elements = shaped.elements;
  bucket->positions = shaped.positions;
  bucket->capacity = count;
  auto *carried = static_cast<Carried *>(qv::rt_alloc(count * sizeof(Carried) + 1));
  if (!carried) return nullptr;
  for (uint64_t p = 0; p < n && bucket->count < count; ++p) {
    for (QuorvelAttribute *a = attribute_first(index->preorder[p]); a; a = attribute_next(a)) {
      if (!attribute_name_is(a, name, length, hash)) continue;
      bool out_of_memory = false;
      const char *value = attribute_value_checked(a, s->doc, &out_of_memory);
      if (out_of_memory) {  // the raw value, references and all, is no key
        qv::rt_free(carried);
        return nullptr;
      }
      uint64_t value_length = (a->hash & kAttributePending) ? std::strlen(value) : a->value_length & kAttributeLengthMask;
      carried[bucket->count] = Carried{value, value_length, kNoLazyValue};
      bucket->elements[bucket->count] = index->preorder[p];
      bucket->positions[bucket->count] = p;
      ++bucket->count;
      break;
    }
  }
  bool made = make_values(s, bucket, carried);
  qv::rt_free(carried);
  return made ? entry : nullptr;
}

}  // namespace

namespace {

std::string_view key_of(const ElementIndexBucket &bucket) { return {bucket.key, bucket.key_length}; }
std::string_view key_of(const ElementIndexAttrBucket &bucket) { return {bucket.name, bucket.name_length}; }

// The bucket under `key` in the chain at `slot`, made by make() and put at
// the chain's head when the chain lacks it. *found is NULL for an empty
// key and for a bucket without elements; false when memory runs out.
template <typename Entry, typename Bucket, typename Make>
bool find_or_make(Entry **slot, std::string_view key, Bucket **found, Make make) {
  *found = nullptr;
  if (key.empty()) return true;
  Entry *entry = *slot;
  while (entry && key_of(entry->bucket) != key) entry = entry->next;
  if (!entry) {
    entry = make();
    if (!entry) return false;
    entry->next = *slot;
    *slot = entry;
  }
  if (entry->bucket.count) *found = &entry->bucket;
  return true;
}

}  // namespace

bool lazy_index_find_name(LazyIndexState *s, ElementIndex *index, const char *local, ElementIndexBucket **found) {
  const std::string_view key(local);
  const uint16_t hash = element_name_hash(key.data(), key.size());
  return find_or_make(&s->names[hash % kLazyNameSlots], key, found,
                      [&] { return make_name(s, index, key.data(), key.size(), hash); });
}

bool lazy_index_find_attr(LazyIndexState *s, ElementIndex *index, const char *name, ElementIndexAttrBucket **found) {
  const std::string_view key(name);
  return find_or_make(&s->attributes, key, found, [&] { return make_attr(s, index, key.data(), key.size()); });
}

void lazy_index_release(LazyIndexState *state) {
  for (LazyChunk *chunk = state->chunks; chunk;) {
    LazyChunk *next = chunk->next;
    index_block_give(chunk->block);
    chunk = next;
  }
  state->chunks = nullptr;
}

namespace {

constexpr uint64_t kLazyFirstCapacity = 1024;

// The main block of a lazily built index: header, record, state and the
// per-position arrays for `capacity` elements.
struct CoreBlock {
  IndexBlock block{nullptr, 0, nullptr};
  ElementIndex *index = nullptr;
  LazyIndexState *state = nullptr;
  QuorvelElement **preorder = nullptr;
  uint64_t *subtree_ends = nullptr;
  uint64_t *address_order = nullptr;
  uint16_t *hashes = nullptr;
  uint64_t capacity = 0;
};

// Bytes of a core block besides its per-position arrays, and per position.
constexpr uint64_t kCoreFixedBytes =
    kElementIndexHeaderSize + ((sizeof(ElementIndex) + 7) / 8 + (sizeof(LazyIndexState) + 7) / 8 + 1) * 8;
constexpr uint64_t kCorePositionBytes = 3 * sizeof(uint64_t) + sizeof(uint16_t);

// A block for at least `capacity` positions. A retained block may be
// larger than asked (the index of an earlier document gave it back): its
// whole room is used, so that a document like the last one records its
// elements without growing.
bool obtain_core(uint64_t capacity, CoreBlock *core) {
  if (capacity > (uint64_t{1} << 40)) return false;
  const uint64_t size = kCoreFixedBytes + capacity * kCorePositionBytes;
  if (size > SIZE_MAX) return false;
  IndexBlock block = index_block_obtain(size);
  if (!block.block) return false;
  if (block.size >= size) {
    uint64_t room = (block.size - kCoreFixedBytes) / kCorePositionBytes;
    if (room > (uint64_t{1} << 40)) room = uint64_t{1} << 40;
    if (room > capacity) capacity = room;
  }
  char *cursor = static_cast<char *>(block.block) + kElementIndexHeaderSize;
  core->block = block;
  core->index = reinterpret_cast<ElementIndex *>(cursor);
  cursor += in_words(sizeof(ElementIndex));
  core->state = reinterpret_cast<LazyIndexState *>(cursor);
  cursor += in_words(sizeof(LazyIndexState));
  core->preorder = reinterpret_cast<QuorvelElement **>(cursor);
  core->subtree_ends = reinterpret_cast<uint64_t *>(cursor + capacity * sizeof(uint64_t));
  core->address_order = reinterpret_cast<uint64_t *>(cursor + 2 * capacity * sizeof(uint64_t));
  core->hashes = reinterpret_cast<uint16_t *>(cursor + 3 * capacity * sizeof(uint64_t));
  core->capacity = capacity;
  return true;
}

// Moves the recorded positions to a block of twice the room; false when
// it cannot be had (the old block is then still held).
bool grow_core(CoreBlock *core, PreorderRecorder *order) {
  CoreBlock bigger;
  if (!obtain_core(core->capacity * 2, &bigger)) return false;
  const uint64_t n = order->count;
  std::memcpy(bigger.preorder, core->preorder, n * sizeof(QuorvelElement *));
  std::memcpy(bigger.subtree_ends, core->subtree_ends, n * sizeof(uint64_t));
  std::memcpy(bigger.hashes, core->hashes, n * sizeof(uint16_t));
  std::memcpy(bigger.address_order, core->address_order, n * sizeof(uint64_t));
  index_block_give(core->block);
  *core = bigger;
  order->preorder = core->preorder;
  order->subtree_ends = core->subtree_ends;
  order->limit = core->capacity;
  return true;
}

}  // namespace

namespace {

// Records the subtree of `root` in preorder into the core, growing it as
// the walk meets more elements; false when memory runs out. In a tree as
// parsed the child-element counts are exact: the walk then neither looks
// through the text of an element without element children nor past the
// last child element of a parent (the address-order room, unused until
// the walk is over, holds each open element's children still to come).
bool record_preorder(QuorvelElement *root, CoreBlock *core, PreorderRecorder *order) {
  const bool counts_exact = document_as_parsed(quorvel_element_get_document(root));
  QuorvelElement *e = root;
  for (;;) {
    if (order->count == core->capacity && !grow_core(core, order)) return false;
    const uint64_t p = order->count;
    core->hashes[p] = e->name_hash;
    core->address_order[p] = e->child_count;
    order->enter(e);
    QuorvelElement *child = counts_exact && e->child_count == 0 ? nullptr : element_first_child_element(e);
    if (child) {
      e = child;
      continue;
    }
    for (;;) {
      order->leave();
      if (e == root) return true;
      // A saturated count says only "this many or more".
      uint64_t &to_come = core->address_order[order->open];
      if (counts_exact && to_come != UINT32_MAX && to_come > 0) --to_come;
      QuorvelElement *next = counts_exact && to_come == 0 ? nullptr : element_next_element(e);
      if (next) {
        e = next;
        break;
      }
      e = element_parent(e);
    }
  }
}

}  // namespace

// One walk, without counting first: the arrays start small and double.
ElementIndex *element_index_build_lazy(QuorvelDocument *doc) {
  QuorvelElement *root = doc ? document_root_element(doc) : nullptr;
  CoreBlock core;
  if (!root || !obtain_core(kLazyFirstCapacity, &core)) return nullptr;
  PreorderRecorder order{core.preorder, core.subtree_ends, core.capacity};
  if (!record_preorder(root, &core, &order)) {
    index_block_give(core.block);
    return nullptr;
  }
  ElementIndex *index = core.index;
  *index = ElementIndex{};
  *core.state = LazyIndexState{};
  core.state->doc = doc;
  core.state->hashes = core.hashes;
  index->preorder = core.preorder;
  index->subtree_ends = core.subtree_ends;
  index->element_count = order.count;
  if (!order.rising) {
    index->address_order = core.address_order;
    element_index_sort_by_address(index);
  }
  *static_cast<ElementIndexHeader *>(core.block.block) = ElementIndexHeader{core.block, IndexBlock{nullptr, 0, nullptr}, core.state};
  return index;
}
