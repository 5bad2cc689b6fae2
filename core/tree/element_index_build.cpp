// Building the element index: one iterative preorder walk below the root
// element that records each element's position and subtree end and files
// it under its local name, its attribute names and its non-empty attribute
// values. A bucket, array or key table that cannot be allocated fails the
// whole build: an index missing entries would answer queries wrongly.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_index.h"

namespace {

constexpr uint64_t kFirstCapacity = 8;
constexpr uint64_t kNoPosition = UINT64_MAX;

// Makes room for one more entry in an array of `count` entries of `size`
// bytes with *capacity slots (8 at first, doubling).
bool reserve(void **array, uint64_t count, uint64_t *capacity, size_t size) {
  if (count < *capacity) return true;
  uint64_t wanted = *capacity ? *capacity * 2 : kFirstCapacity;
  if (wanted > SIZE_MAX / size) return false;
  void *grown = qv::rt_realloc(*array, wanted * size);
  if (!grown) return false;
  *array = grown;
  *capacity = wanted;
  return true;
}

template <typename T>
bool reserve_entries(T **array, uint64_t count, uint64_t *capacity) {
  void *raw = *array;
  bool done = reserve(&raw, count, capacity, sizeof(T));
  *array = static_cast<T *>(raw);
  return done;
}

// Appends (element, position) to a bucket's parallel arrays. Both arrays
// are grown before the capacity changes, so a failure leaves them valid.
template <typename Bucket>
bool bucket_add(Bucket *bucket, QuorvelElement *element, uint64_t position) {
  if (bucket->count == bucket->capacity) {
    uint64_t capacity = bucket->capacity;
    uint64_t elements_capacity = capacity;
    if (!reserve_entries(&bucket->elements, bucket->count, &elements_capacity) ||
        !reserve_entries(&bucket->positions, bucket->count, &capacity))
      return false;
    bucket->capacity = capacity;
  }
  bucket->elements[bucket->count] = element;
  bucket->positions[bucket->count] = position;
  ++bucket->count;
  return true;
}

// A growing array of buckets: the array, its count and its capacity.
template <typename Bucket>
struct Shelf {
  Bucket **buckets;
  uint64_t *count;
  uint64_t *capacity;
};

// The bucket of `text` on the shelf: found through the key table, else
// added at the end with a heap copy of `text` as its key and filed in the
// table. Buckets of attribute values are filed under (attribute name,
// value), with the owner's name given; the others under their key alone.
template <typename Bucket, char *Bucket::*Key, uint64_t Bucket::*Length>
Bucket *shelve(IndexKeyTable *table, Shelf<Bucket> shelf, const char *owner, uint64_t owner_length, const char *text,
               uint64_t length) {
  const char *key = owner ? owner : text;
  uint64_t key_length = owner ? owner_length : length;
  uint64_t number = 0;
  if (index_key_table_find(table, key, key_length, owner ? text : nullptr, owner ? length : 0, &number))
    return &(*shelf.buckets)[number];
  if (!reserve_entries(shelf.buckets, *shelf.count, shelf.capacity)) return nullptr;
  Bucket *bucket = &(*shelf.buckets)[*shelf.count];
  *bucket = Bucket{};
  char *copy = qv::rt_strndup(text, length);
  if (!copy) return nullptr;
  bucket->*Key = copy;
  bucket->*Length = length;
  number = (*shelf.count)++;
  bool filed = owner ? index_key_table_put(table, owner, owner_length, copy, length, number)
                     : index_key_table_put(table, copy, length, nullptr, 0, number);
  return filed ? bucket : nullptr;
}

uintptr_t address(const QuorvelElement *element) { return reinterpret_cast<uintptr_t>(element); }

struct Builder {
  ElementIndex *index;
  QuorvelDocument *doc;
  IndexKeyTable names;        // local name -> name bucket
  IndexKeyTable attributes;   // attribute name -> attribute bucket; (name, value) -> value bucket
  uint64_t open;              // position of the innermost element not yet left
  uint64_t capacity;          // entries of the preorder and subtree-end arrays
  bool rising;                // the preorder array is in address order so far

  ~Builder() {
    index_key_table_release(&names);
    index_key_table_release(&attributes);
  }

  ElementIndexBucket *name_bucket(const char *name, uint64_t length) {
    return shelve<ElementIndexBucket, &ElementIndexBucket::key, &ElementIndexBucket::key_length>(
        &names, {&index->name_buckets, &index->name_bucket_count, &index->name_bucket_capacity}, nullptr, 0, name,
        length);
  }

  ElementIndexAttrBucket *attr_bucket(const char *name, uint64_t length) {
    return shelve<ElementIndexAttrBucket, &ElementIndexAttrBucket::name, &ElementIndexAttrBucket::name_length>(
        &attributes, {&index->attr_buckets, &index->attr_bucket_count, &index->attr_bucket_capacity}, nullptr, 0,
        name, length);
  }

  ElementIndexBucket *value_bucket(ElementIndexAttrBucket *owner, const char *value, uint64_t length) {
    return shelve<ElementIndexBucket, &ElementIndexBucket::key, &ElementIndexBucket::key_length>(
        &attributes, {&owner->value_buckets, &owner->value_bucket_count, &owner->value_bucket_capacity},
        owner->name, owner->name_length, value, length);
  }

  // Files the element under its attribute names and non-empty values
  // (pending references decoded, as the attribute getters read them).
  bool file_attributes(QuorvelElement *e, uint64_t p) {
    for (QuorvelAttribute *a = attribute_first(e); a; a = attribute_next(a)) {
      if (!a->name || a->name_length == 0) continue;
      ElementIndexAttrBucket *bucket = attr_bucket(a->name, a->name_length);
      if (!bucket || !bucket_add(bucket, e, p)) return false;
      const char *value = attribute_value(a, doc);
      if (!*value) continue;
      ElementIndexBucket *by_value = value_bucket(bucket, value, std::strlen(value));
      if (!by_value || !bucket_add(by_value, e, p)) return false;
    }
    return true;
  }

  // Records the element at the next position. Until the element is left,
  // its subtree-end slot holds the position of the element enclosing it.
  bool enter(QuorvelElement *e) {
    uint64_t p = index->element_count;
    if (p == capacity) return false;
    if (p > 0 && address(index->preorder[p - 1]) > address(e)) rising = false;
    index->preorder[p] = e;
    index->subtree_ends[p] = open;
    open = p;
    ++index->element_count;
    const char *name = element_local_name(e);
    if (name && *name) {
      ElementIndexBucket *bucket = name_bucket(name, std::strlen(name));
      if (!bucket || !bucket_add(bucket, e, p)) return false;
    }
    return file_attributes(e, p);
  }

  void leave() {
    uint64_t p = open;
    open = index->subtree_ends[p];
    index->subtree_ends[p] = index->element_count - 1;
  }
};

// Positions sorted by the address of their element, for the bisection of
// subtree_interval when the preorder array is not in address order (the
// root made apart from its children, elements inserted before older ones).
// A heap sort: no recursion and no memory beyond the array.
bool sort_by_address(ElementIndex *index) {
  uint64_t n = index->element_count;
  index->address_order = static_cast<uint64_t *>(qv::rt_alloc(n * sizeof(uint64_t)));
  if (!index->address_order) return false;
  for (uint64_t i = 0; i < n; ++i) index->address_order[i] = i;
  QuorvelElement **preorder = index->preorder;
  auto before = [preorder](uint64_t x, uint64_t y) { return address(preorder[x]) < address(preorder[y]); };
  std::make_heap(index->address_order, index->address_order + n, before);
  std::sort_heap(index->address_order, index->address_order + n, before);
  return true;
}

}  // namespace

uint64_t count_elements(QuorvelElement *element) {
  uint64_t n = 0;
  auto enter = [&n](QuorvelElement *) {
    ++n;
    return true;
  };
  walk_element_subtree(element, enter, [](QuorvelElement *) {});
  return n;
}

extern "C" {

QUORVEL_API ElementIndex *quorvel_element_index_build(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  QuorvelElement *root = document_root_element(doc);
  if (!root) return nullptr;
  uint64_t n = count_elements(root);
  if (n > SIZE_MAX / sizeof(uint64_t)) return nullptr;

  auto *index = static_cast<ElementIndex *>(qv::rt_calloc(1, sizeof(ElementIndex)));
  if (!index) return nullptr;
  index->preorder = static_cast<QuorvelElement **>(qv::rt_alloc(n * sizeof(QuorvelElement *)));
  index->subtree_ends = static_cast<uint64_t *>(qv::rt_alloc(n * sizeof(uint64_t)));
  bool built = index->preorder && index->subtree_ends;
  if (built) {
    Builder builder{index, doc, {}, {}, kNoPosition, n, true};
    built = walk_element_subtree(
        root, [&builder](QuorvelElement *e) { return builder.enter(e); },
        [&builder](QuorvelElement *) { builder.leave(); });
    if (built && !builder.rising) built = sort_by_address(index);
  }
  if (!built) {
    quorvel_element_index_free(index);
    return nullptr;
  }
  return index;
}

}  // extern "C"
