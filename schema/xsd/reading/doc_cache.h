// Schema documents read by one constraint pass, each read once.
#pragma once

#include "quorvel.h"
#include "schema/xsd/model/name_set.h"

class XsdDocCache {
 public:
  // Documents are read for a processor of that version (see
  // xsd_load_document).
  explicit XsdDocCache(bool version_11) : version_11_(version_11) {}
  ~XsdDocCache();
  XsdDocCache(const XsdDocCache &) = delete;
  XsdDocCache &operator=(const XsdDocCache &) = delete;

  // The root of the document whose normalised path is `key`, read from
  // `file` on the first request; NULL when it cannot be read or parsed (or
  // memory ran out, which sets *out_of_memory).
  QuorvelElement *root(const char *key, const char *file, bool *out_of_memory) {
    return quorvel_document_root(document(key, file, out_of_memory));
  }
  // The document itself, as above.
  QuorvelDocument *document(const char *key, const char *file, bool *out_of_memory);

 private:
  bool version_11_;
  XsdNameSet index_;  // key -> position in docs_
  QuorvelDocument **docs_ = nullptr;
  long count_ = 0;
  long capacity_ = 0;
};
