// Binding an element to a namespace URI through a prefix declared for it in
// scope, or clearing its namespace.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/namespace_declarations.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

bool is_default_prefix(const char *prefix) { return !prefix || !*prefix; }

// URI bound to a non-empty prefix at the element: the first declaration of
// that prefix, nearest element first. NULL when the prefix is not declared.
const char *prefix_binding(const QuorvelElement *element, const char *prefix) {
  for (const QuorvelElement *e = element; e; e = element_parent(e)) {
    NamespaceDeclarationCursor cursor(e);
    NamespaceDeclaration d{};
    while (cursor.next(&d)) {
      if (d.uri && d.prefix && std::strcmp(d.prefix, prefix) == 0) return d.uri;
    }
  }
  return nullptr;
}

// A prefix declared for `uri` on the element or an ancestor, nearest first,
// that still means `uri` at the element (a nearer declaration of the same
// prefix for another URI hides it). Default declarations never qualify.
const char *prefix_for_uri(const QuorvelElement *element, const char *uri) {
  for (const QuorvelElement *e = element; e; e = element_parent(e)) {
    NamespaceDeclarationCursor cursor(e);
    NamespaceDeclaration d{};
    while (cursor.next(&d)) {
      if (d.from_list && !d.uri) break;
      if (is_default_prefix(d.prefix) || std::strcmp(d.uri, uri) != 0) continue;
      const char *bound = prefix_binding(element, d.prefix);
      if (bound && std::strcmp(bound, uri) == 0) return d.prefix;
    }
  }
  return nullptr;
}

// URI of the default namespace in scope at the element: the first default
// declaration, nearest element first; NULL when none is declared.
const char *default_namespace_in_scope(const QuorvelElement *element) {
  for (const QuorvelElement *e = element; e; e = element_parent(e)) {
    NamespaceDeclarationCursor cursor(e);
    NamespaceDeclaration d{};
    while (cursor.next(&d)) {
      if (is_default_prefix(d.prefix) && d.uri) return d.uri;
    }
  }
  return nullptr;
}

QuorvelStatus bind(QuorvelElement *element, QuorvelDocument *doc, const char *uri) {
  const char *prefix = prefix_for_uri(element, uri);
  if (!prefix) return QUORVEL_ERROR_NOT_FOUND;
  // Everything that can fail comes first, so a failure changes nothing.
  ElementExtension *extension = element_extension_create(element, doc->pool, doc);
  char *prefix_copy = extension ? quorvel_pool_strdup(doc->pool, prefix) : nullptr;
  char *uri_copy = prefix_copy ? quorvel_pool_strdup(doc->pool, uri) : nullptr;
  if (!uri_copy) return QUORVEL_ERROR_MEMORY;
  element_prefix_changed(element);
  extension->prefix = prefix_copy;
  extension->namespace_uri = uri_copy;
  extension->namespace_cache = 0;
  doc->namespaces_used = 1;
  return QUORVEL_OK;
}

QuorvelStatus unbind(QuorvelElement *element) {
  // Under a non-empty default namespace the element must undeclare it to
  // stay in no namespace; an empty default in scope already does, so
  // repeated calls add one undeclaration only.
  const char *in_scope = default_namespace_in_scope(element);
  if (in_scope && *in_scope) {
    QuorvelStatus status = quorvel_element_add_namespace_definition(element, nullptr, "");
    if (status != QUORVEL_OK) return status;
  }
  if (ElementExtension *extension = element_extension_link(element)) {
    element_prefix_changed(element);
    extension->prefix = nullptr;
    extension->namespace_uri = nullptr;
    extension->namespace_cache = 0;
  }
  return QUORVEL_OK;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_set_namespace(QuorvelElement *element, const char *uri) {
  if (!element) return QUORVEL_ERROR_NULL;
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (!doc || !doc->pool) return QUORVEL_ERROR_INVALID;
  return uri && *uri ? bind(element, doc, uri) : unbind(element);
}

}  // extern "C"
