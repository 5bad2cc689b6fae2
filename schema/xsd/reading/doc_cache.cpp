// Documents read by a constraint pass.
#include "schema/xsd/reading/doc_cache.h"

#include "core/memory/alloc.h"
#include "schema/xsd/reading/paths.h"

// Frees the documents and the array that holds them; callers only borrow the pointers they were
// given.
XsdDocCache::~XsdDocCache() {
  for (long i = 0; i < count_; ++i) quorvel_document_free(docs_[i]);
  qv::rt_free(docs_);
}

QuorvelDocument *XsdDocCache::document(const char *key, const char *file, bool *out_of_memory) {
  long at = index_.value("", key);
  // A stored NULL counts as a hit, so a file that failed once returns NULL here without touching
  // *out_of_memory.
  if (at >= 0) return docs_[at];
  // Room is made before the file is read, so storing the document at the end cannot fail. The
  // capacity goes 0, 8, 16 and so on.
  if (count_ == capacity_) {
    long capacity = capacity_ ? capacity_ * 2 : 8;
    auto *docs = static_cast<QuorvelDocument **>(qv::rt_realloc(docs_, sizeof(QuorvelDocument *) * capacity));
    if (!docs) {
      *out_of_memory = true;
      return nullptr;
    }
    docs_ = docs;
    capacity_ = capacity;
  }
  bool failed = false;
  QuorvelDocument *doc = xsd_load_document(file, version_11_, &failed);
  if (failed) {
    *out_of_memory = true;
    return nullptr;
  }
  // count_ is the slot the document is about to take. If the key cannot be recorded, no slot owns
  // the document yet, so it is freed here and a later request reads the file again.
  if (!index_.set_value("", key, count_)) {
    quorvel_document_free(doc);
    *out_of_memory = true;
    return nullptr;
  }
  docs_[count_++] = doc;  // NULL for a file that cannot be read: not tried again
  return doc;
}
