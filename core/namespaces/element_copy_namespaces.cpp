// Copying an element's namespace information: the prefix and namespace URI
// of its extension record and the entries of its declaration list.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_copy_internal.h"
#include "core/tree/namespace_keep.h"
#include "core/tree/namespace_declarations.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

// A copy of a possibly NULL string into *out; false when memory runs out.
bool copy_optional(QuorvelPool *pool, const char *text, const char **out) {
  if (!text) return true;
  *out = copy_string(pool, text, std::strlen(text));
  return *out != nullptr;
}

// Appends a copy of every list entry to the destination's list, in order.
// An empty prefix stays the default declaration (NULL).
bool copy_declaration_list(ElementExtension *to, const QuorvelNamespace *from, QuorvelPool *pool) {
  QuorvelNamespace **tail = &to->namespaces;
  while (*tail) tail = &(*tail)->next;
  for (const QuorvelNamespace *ns = from; ns; ns = ns->next) {
    auto *entry = static_cast<QuorvelNamespace *>(quorvel_pool_alloc(pool, sizeof(QuorvelNamespace)));
    if (!entry) return false;
    entry->prefix = nullptr;
    entry->uri = nullptr;
    entry->next = nullptr;
    if (ns->prefix && *ns->prefix && !copy_optional(pool, ns->prefix, &entry->prefix)) return false;
    if (!copy_optional(pool, ns->uri, &entry->uri)) return false;
    *tail = entry;
    tail = &entry->next;
  }
  return true;
}

bool declares_namespaces(const QuorvelElement *element) {
  NamespaceDeclarationCursor cursor(element);
  NamespaceDeclaration declaration{};
  return cursor.next(&declaration);
}

}  // namespace

int copy_namespaces_into(QuorvelElement *destination, const QuorvelElement *source, QuorvelPool *pool,
                         QuorvelDocument *document) {
  if (!destination || !source || !pool) return 0;
  const ElementExtension *from = element_extension_link(source);
  // A cached answer is not the source's own URI: the copy resolves its
  // namespace where it is placed.
  const char *own_uri = extension_own_namespace(from);
  if (!from || (!from->prefix && !own_uri && !from->namespaces)) return 0;
  ElementExtension *to = element_extension_create(destination, pool, document);
  if (!to) return -1;
  if (!copy_optional(pool, from->prefix, &to->prefix) || !copy_optional(pool, own_uri, &to->namespace_uri)) return -1;
  if (!copy_declaration_list(to, from->namespaces, pool)) return -1;
  for (const QuorvelNamespace *ns = from->namespaces; ns; ns = ns->next) document_note_declaration(document, ns->prefix, ns->uri);
  // A URI of the element's own puts the document in namespace use too.
  if (own_uri && *own_uri && document) document->namespaces_used = 1;
  return from->namespaces ? 1 : 0;
}

int copy_element_namespaces_pooled(QuorvelElement *destination, const QuorvelElement *source, QuorvelPool *pool) {
  int copied = copy_namespaces_into(destination, source, pool, quorvel_element_get_document(destination));
  return copied == 0 && pool && declares_namespaces(source) ? 1 : copied;
}

int copy_element_namespaces(QuorvelElement *destination, const QuorvelElement *source,
                            const QuorvelElement *pool_owner) {
  QuorvelDocument *doc = quorvel_element_get_document(pool_owner);
  if (!doc) return 0;
  return copy_element_namespaces_pooled(destination, source, doc->pool);
}
