// The exported DTD interface: stand-alone DTDs read from text, external
// subsets, the parameter-entity loader, and a document's own DTD.
#include "core/records/document.h"
#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"

namespace {

// Stand-alone DTDs get a page pool of their own.
inline constexpr size_t kDtdPoolPageSize = 32768;

}  // namespace

extern "C" {

QUORVEL_API QuorvelDtd *quorvel_dtd_parse(const char *text, size_t len) {
  if (!text || len == 0) return nullptr;
  QuorvelPool *pool = quorvel_pool_create_with_page_size(kDtdPoolPageSize);
  if (!pool) return nullptr;
  QuorvelDtd *dtd = quorvel_dtd_create(pool);
  if (!dtd) {
    quorvel_pool_destroy(pool);
    return nullptr;
  }
  dtd->owns_pool = 1;
  dtd_parse_into(dtd, text, len, 0);
  if (dtd->malformed) {
    dtd_release(dtd);
    return nullptr;
  }
  return dtd;
}

QUORVEL_API int quorvel_dtd_parse_external_subset(QuorvelDtd *dtd, const char *text, size_t len) {
  if (!dtd || !text || len == 0) return -1;
  dtd_parse_into(dtd, text, len, 0);
  return 1;
}

QUORVEL_API void quorvel_dtd_set_pe_loader(QuorvelDtd *dtd, QuorvelDtdPeLoader loader, void *user_data) {
  if (!dtd) return;
  dtd->pe_loader = loader;
  dtd->pe_loader_data = user_data;
}

QUORVEL_API void quorvel_dtd_free(QuorvelDtd *dtd) { dtd_release(dtd); }

QUORVEL_API QuorvelDtd *quorvel_document_get_dtd(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  if (!doc->dtd) doc->dtd = quorvel_dtd_create(doc->pool);
  return doc->dtd;
}

}  // extern "C"
