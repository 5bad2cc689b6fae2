// Catalog lookups: the configured catalog files are consulted in order,
// each file's nextCatalog entries before the files after it; a file that
// delegates replaces what is left of the list with its delegates (§7.1.2,
// §7.2.2). The list is a bounded stack, never recursion.
#include <cstring>
#include <new>

#include "core/memory/alloc.h"
#include "parser/catalog/catalog.h"
#include "parser/catalog/catalog_files.h"
#include "parser/catalog/catalog_match.h"
#include "parser/catalog/local_uri.h"

namespace qv {

namespace {

// The public identifier with leading and trailing white space removed and
// each run inside made one space; false when it does not fit.
bool normalise_public_id(const char *id, char *out, size_t size) {
  size_t n = 0;
  bool pending_space = false;
  for (const char *p = id; *p; ++p) {
    bool blank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
    if (blank) {
      pending_space = n > 0;
      continue;
    }
    if (n + 2 >= size) return false;
    if (pending_space) out[n++] = ' ';
    pending_space = false;
    out[n++] = *p;
  }
  out[n] = '\0';
  return true;
}

char *run_lookup(CatalogQuery query) {
  auto *outcome = static_cast<CatalogOutcome *>(rt_alloc(sizeof(CatalogOutcome)));
  if (outcome == nullptr) return nullptr;
  CatalogFiles files;
  char *result = nullptr;
  bool ok = files.start_with_configured();
  while (ok && result == nullptr) {
    const char *catalog = files.take();
    if (catalog == nullptr) break;
    new (outcome) CatalogOutcome();
    catalog_match_file(catalog, query, outcome);
    if (outcome->found) {
      result = rt_strdup(outcome->result);
      break;
    }
    if (outcome->delegate_count > 0) {
      // Only the delegates answer now, for the identifier they were chosen by.
      files.clear();
      if (!query.uri_mode) {
        if (outcome->delegate_public)
          query.system_id = nullptr;
        else
          query.public_id = nullptr;
      }
      for (int i = outcome->delegate_count; ok && i-- > 0;)
        ok = files.push_front(outcome->delegates[i], std::strlen(outcome->delegates[i]));
      continue;
    }
    for (int i = outcome->next_count; ok && i-- > 0;) ok = files.push_front(outcome->next[i], std::strlen(outcome->next[i]));
  }
  rt_free(outcome);
  return result;
}

}  // namespace

char *catalog_resolve_external(const char *public_id, const char *system_id) {
  CatalogQuery query;
  char normalised[kXIncludeUriSize];
  if (public_id != nullptr && normalise_public_id(public_id, normalised, sizeof normalised) && normalised[0])
    query.public_id = normalised;
  if (system_id != nullptr && system_id[0]) query.system_id = system_id;
  if (query.public_id == nullptr && query.system_id == nullptr) return nullptr;
  return run_lookup(query);
}

char *catalog_resolve_uri(const char *uri) {
  if (uri == nullptr || !uri[0]) return nullptr;
  CatalogQuery query;
  query.uri_mode = true;
  query.uri = uri;
  return run_lookup(query);
}

char *catalog_resolve_resource(const char *uri) {
  char *found = catalog_resolve_external(nullptr, uri);
  return found != nullptr ? found : catalog_resolve_uri(uri);
}

}  // namespace qv
