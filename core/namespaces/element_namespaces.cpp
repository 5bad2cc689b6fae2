// Namespace declarations on elements and their lookup through ancestors.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/namespace_keep.h"
#include "core/memory/pool.h"

namespace {

bool is_default_prefix(const char *prefix) { return !prefix || !*prefix; }

// NULL and "" both stand for the default namespace, so a wanted "" matches a declared NULL, while
// a wanted "a" matches neither.
bool prefix_matches(const char *declared, const char *wanted) {
  if (is_default_prefix(wanted)) return is_default_prefix(declared);
  return declared && std::strcmp(declared, wanted) == 0;
}

}  // namespace

const char *quorvel_element_lookup_namespace(const QuorvelElement *element, const char *prefix) {
  for (const QuorvelElement *e = element; is_element(reinterpret_cast<const QuorvelNode *>(e));
       e = element_parent(e)) {
    const ElementExtension *extension = element_extension_link(e);
    if (!extension) continue;
    for (const QuorvelNamespace *ns = extension->namespaces; ns; ns = ns->next) {
      // The first match ends the walk even when its URI is empty: an undeclared default comes back
      // as "", not NULL, and hides outer declarations.
      if (prefix_matches(ns->prefix, prefix)) return ns->uri;
    }
  }
  return nullptr;
}

QuorvelNamespace *quorvel_namespace_new_pooled(const char *prefix, const char *uri, QuorvelPool *pool) {
  if (!uri || !pool) return nullptr;
  auto *ns = static_cast<QuorvelNamespace *>(quorvel_pool_alloc(pool, sizeof(QuorvelNamespace)));
  if (!ns) return nullptr;
  ns->prefix = nullptr;
  ns->next = nullptr;
  ns->uri = quorvel_pool_strdup(pool, uri);
  if (!ns->uri) return nullptr;
  // An empty prefix is stored as "", not NULL; prefix_matches treats both alike.
  if (prefix) {
    ns->prefix = quorvel_pool_strdup(pool, prefix);
    if (!ns->prefix) return nullptr;
  }
  return ns;
}

int quorvel_element_add_namespace(QuorvelElement *element, QuorvelNamespace *ns) {
  if (!element || !ns) return -1;
  ElementStorage storage = element_storage(element);
  if (!storage.extension) return -1;
  document_note_declaration(storage.document, ns->prefix, ns->uri);
  // element_resolved_namespace reuses an answer only within its generation, so answers cached
  // before this declaration must lapse.
  document_namespaces_changed(storage.document);

  // Holding the link, not the entry, lets an empty list need no special case. A repeated prefix
  // lands behind the earlier entry, which lookups find first.
  QuorvelNamespace **tail = &storage.extension->namespaces;
  for (; *tail; tail = &(*tail)->next) {
    // Adding a declaration that is already listed would cut the list behind
    // it and close it into a cycle.
    if (*tail == ns) return 0;
  }
  ns->next = nullptr;
  *tail = ns;
  return 0;
}
