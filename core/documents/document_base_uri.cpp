// The location a document was read from, the base of the relative
// references it holds.
#include "core/records/document.h"
#include "core/memory/pool.h"
#include "quorvel.h"

extern "C" {

QUORVEL_API const char *quorvel_document_base_uri(const QuorvelDocument *doc) { return doc ? doc->base_uri : nullptr; }

QUORVEL_API QuorvelStatus quorvel_document_set_base_uri(QuorvelDocument *doc, const char *uri) {
  if (!doc) return QUORVEL_ERROR_NULL;
  if (!uri) {
    doc->base_uri = nullptr;
    return QUORVEL_OK;
  }
  char *copy = quorvel_pool_strdup(doc->pool, uri);
  if (!copy) return QUORVEL_ERROR_MEMORY;
  doc->base_uri = copy;
  return QUORVEL_OK;
}

}  // extern "C"
