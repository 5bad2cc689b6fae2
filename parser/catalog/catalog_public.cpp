// The exported catalog lookups.
#include "parser/catalog/catalog.h"
#include "quorvel.h"

extern "C" {

QUORVEL_API char *quorvel_catalog_resolve_uri(const char *uri) { return qv::catalog_resolve_uri(uri); }

// With both identifiers NULL or empty the result is NULL, before a catalog file is read.
QUORVEL_API char *quorvel_catalog_resolve_external(const char *public_id, const char *system_id) {
  return qv::catalog_resolve_external(public_id, system_id);
}

}  // extern "C"
