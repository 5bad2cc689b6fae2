// Releasing an element index, and dropping the one a document holds when
// its tree changes.
#include "core/tree/element_index.h"

#include "core/memory/alloc.h"
#include "core/records/document.h"

namespace {

void bucket_release(ElementIndexBucket *bucket) {
  qv::rt_free(bucket->key);
  qv::rt_free(bucket->elements);
  qv::rt_free(bucket->positions);
}

void attr_bucket_release(ElementIndexAttrBucket *bucket) {
  qv::rt_free(bucket->name);
  qv::rt_free(bucket->elements);
  qv::rt_free(bucket->positions);
  for (uint64_t i = 0; i < bucket->value_bucket_count; ++i) bucket_release(&bucket->value_buckets[i]);
  qv::rt_free(bucket->value_buckets);
}

}  // namespace

void document_drop_element_index(QuorvelDocument *doc) {
  if (!doc || !doc->element_index) return;
  quorvel_element_index_free(doc->element_index);
  doc->element_index = nullptr;
}

extern "C" {

QUORVEL_API void quorvel_element_index_free(ElementIndex *index) {
  if (!index) return;
  for (uint64_t i = 0; i < index->name_bucket_count; ++i) bucket_release(&index->name_buckets[i]);
  qv::rt_free(index->name_buckets);
  for (uint64_t i = 0; i < index->attr_bucket_count; ++i) attr_bucket_release(&index->attr_buckets[i]);
  qv::rt_free(index->attr_buckets);
  qv::rt_free(index->preorder);
  qv::rt_free(index->subtree_ends);
  qv::rt_free(index->address_order);
  qv::rt_free(index);
}

}  // extern "C"
