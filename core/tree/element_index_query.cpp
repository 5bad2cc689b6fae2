// Reading an element index: buckets by local name, attribute name and
// attribute value (linear scans: documents have few distinct names next to
// their elements), and subtree intervals by preorder position.
#include <cstring>

#include "core/tree/element_index.h"
#include "core/tree/element_index_blocks.h"

namespace {

// The bucket among `count` whose key is the text; NULL when none.
template <typename Bucket, char *Bucket::*Key, uint64_t Bucket::*Length>
Bucket *scan(Bucket *buckets, uint64_t count, const char *text) {
  size_t length = std::strlen(text);
  for (uint64_t i = 0; i < count; ++i) {
    Bucket *bucket = &buckets[i];
    if (bucket->*Length == length && std::memcmp(bucket->*Key, text, length) == 0) return bucket;
  }
  return nullptr;
}

uintptr_t address(const QuorvelElement *element) { return reinterpret_cast<uintptr_t>(element); }

// Bisection over `count` preorder positions that the function `at` gives
// in rising address order.
template <typename At>
bool bisect(const ElementIndex *index, const QuorvelElement *element, uint64_t count, At at, uint64_t *found) {
  const uintptr_t wanted = address(element);
  uint64_t low = 0;
  uint64_t high = count;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    uint64_t p = at(middle);
    uintptr_t here = address(index->preorder[p]);
    if (here == wanted) {
      *found = p;
      return true;
    }
    if (here > wanted)
      high = middle;
    else
      low = middle + 1;
  }
  return false;
}

}  // namespace

bool element_index_position(const ElementIndex *index, const QuorvelElement *element, uint64_t *position) {
  uint64_t n = index->element_count;
  // Elements carved one after another lie in document order: the preorder
  // array itself is then in address order. Otherwise the build sorted the
  // positions by address.
  if (!index->address_order) return bisect(index, element, n, [](uint64_t i) { return i; }, position);
  return bisect(index, element, n, [index](uint64_t i) { return index->address_order[i]; }, position);
}

bool element_index_position_onward(const ElementIndex *index, const QuorvelElement *element, uint64_t *position) {
  const uint64_t n = index->element_count;
  const uint64_t from = *position;
  if (index->address_order || from >= n || address(index->preorder[from]) > address(element))
    return element_index_position(index, element, position);
  // preorder[from] lies at or before the element: widen the step until an
  // element past it, then bisect the last step.
  uint64_t low = from, step = 1;
  while (low + step < n && address(index->preorder[low + step]) <= address(element)) {
    low += step;
    step *= 2;
  }
  const uint64_t high = low + step < n ? low + step : n;
  uint64_t found = 0;
  if (!bisect(index, element, high - low, [low](uint64_t i) { return low + i; }, &found)) return false;
  *position = found;
  return true;
}

namespace {

// A bucket of an index built whole is found by a scan of its buckets; one
// of a lazily built index is made on first request.
template <typename Bucket, typename Lazy, typename Whole>
bool find_bucket(ElementIndex *index, const char *key, Bucket **bucket, Lazy lazy, Whole whole) {
  *bucket = nullptr;
  if (!key) return true;
  if (LazyIndexState *state = element_index_header(index)->lazy) return lazy(state, index, key, bucket);
  *bucket = whole(key);
  return true;
}

}  // namespace

bool element_index_find_name(ElementIndex *index, const char *local, ElementIndexBucket **bucket) {
  return find_bucket(index, local, bucket, lazy_index_find_name, [index](const char *key) {
    return scan<ElementIndexBucket, &ElementIndexBucket::key, &ElementIndexBucket::key_length>(
        index->name_buckets, index->name_bucket_count, key);
  });
}

bool element_index_find_attr(ElementIndex *index, const char *name, ElementIndexAttrBucket **bucket) {
  return find_bucket(index, name, bucket, lazy_index_find_attr, [index](const char *key) {
    return scan<ElementIndexAttrBucket, &ElementIndexAttrBucket::name, &ElementIndexAttrBucket::name_length>(
        index->attr_buckets, index->attr_bucket_count, key);
  });
}

extern "C" {

QUORVEL_API ElementIndexBucket *quorvel_element_index_lookup(ElementIndex *index, const char *local_name) {
  ElementIndexBucket *bucket = nullptr;
  if (!index || !local_name || !element_index_find_name(index, local_name, &bucket)) return nullptr;
  return bucket;
}

QUORVEL_API ElementIndexAttrBucket *quorvel_element_index_lookup_attr(ElementIndex *index, const char *name) {
  ElementIndexAttrBucket *bucket = nullptr;
  if (!index || !name || !element_index_find_attr(index, name, &bucket)) return nullptr;
  return bucket;
}

QUORVEL_API ElementIndexBucket *quorvel_element_index_attr_lookup_value(ElementIndexAttrBucket *bucket,
                                                                        const char *value) {
  if (!bucket || !value) return nullptr;
  return scan<ElementIndexBucket, &ElementIndexBucket::key, &ElementIndexBucket::key_length>(
      bucket->value_buckets, bucket->value_bucket_count, value);
}

QUORVEL_API int quorvel_element_index_subtree_interval(ElementIndex *index, QuorvelElement *element,
                                                       uint64_t *position, uint64_t *last) {
  if (!index || !element || !index->subtree_ends || index->element_count == 0) return 0;
  uint64_t found = 0;
  if (!element_index_position(index, element, &found)) return 0;
  if (position) *position = found;
  if (last) *last = index->subtree_ends[found];
  return 1;
}

}  // extern "C"
