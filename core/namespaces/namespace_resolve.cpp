// Resolving an element's namespace from the declarations in scope, with
// answers cached per element and kept valid by the document's namespace
// generation.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"

namespace {

bool is_default_prefix(const char *prefix) { return !prefix || !*prefix; }

bool same_prefix(const char *a, const char *b) {
  if (is_default_prefix(a) || is_default_prefix(b)) return is_default_prefix(a) && is_default_prefix(b);
  return std::strcmp(a, b) == 0;
}

// The URI the element itself declares for the prefix; *found tells whether
// it declares it at all (an empty URI undeclares the default namespace).
const char *own_declaration(const ElementExtension *extension, const char *prefix, bool *found) {
  for (const QuorvelNamespace *ns = extension->namespaces; ns; ns = ns->next) {
    if (same_prefix(ns->prefix, prefix)) {
      *found = true;
      return ns->uri;
    }
  }
  *found = false;
  return nullptr;
}

uint32_t current_generation(QuorvelDocument *doc) {
  if (doc->namespace_generation == 0) doc->namespace_generation = 1;
  return doc->namespace_generation;
}

// A cached answer of the element, valid now, for `prefix` (its own).
bool cached_answer(const ElementExtension *extension, const char *prefix, uint32_t generation, const char **uri) {
  if (!extension || extension->namespace_cache != generation || !same_prefix(extension->prefix, prefix)) return false;
  *uri = extension->namespace_uri;
  return true;
}

// True when the element is the top of its document's tree: an answer found
// by walking off its top then holds until declarations change. The top of
// a detached subtree is not: once linked in, its elements see new
// ancestors.
bool is_document_top(const QuorvelDocument *doc, const QuorvelElement *top) {
  return doc->root == top || doc->first_root == top;
}

}  // namespace

const char *element_resolved_namespace(QuorvelElement *element) {
  ElementExtension *extension = element_extension_link(element);
  const char *prefix = extension ? extension->prefix : nullptr;
  // The prefix "xml" is bound by definition, declared or not.
  if (prefix && prefix[0] == 'x' && prefix[1] == 'm' && prefix[2] == 'l' && !prefix[3])
    return "http://www.w3.org/XML/1998/namespace";
  QuorvelDocument *doc = quorvel_element_get_document(element);
  // Without any declaration in the document nothing resolves.
  if (doc && !doc->namespaces_used) return nullptr;
  const uint32_t generation = doc ? current_generation(doc) : 0;
  const char *uri = nullptr;
  if (doc && cached_answer(extension, prefix, generation, &uri)) return uri;

  // Walk up to the nearest declaration of the prefix, or to an ancestor
  // with the same prefix whose answer is cached.
  bool settled = false;
  const QuorvelElement *stop = nullptr;
  const QuorvelElement *top = element;
  for (const QuorvelElement *e = element; e; e = element_parent(e)) {
    top = e;
    const ElementExtension *x = element_extension_link(e);
    if (!x) continue;
    bool declared = false;
    const char *declared_uri = own_declaration(x, prefix, &declared);
    if (declared) {
      uri = declared_uri;
      settled = true;
      stop = e;
      break;
    }
    if (doc && e != element && cached_answer(x, prefix, generation, &uri)) {
      settled = true;
      stop = e;
      break;
    }
  }
  if (uri && !*uri) uri = nullptr;
  if (!doc || !doc->pool) return uri;
  // A declaration found inside a detached subtree stays the nearest when
  // the subtree is linked in; walking off its top does not settle anything.
  if (!settled && !is_document_top(doc, top)) return uri;

  // Every element passed with the same prefix has the same answer: caching
  // it on each makes lookups from any of them, in any order, cost O(1).
  for (QuorvelElement *e = element; e; e = element_parent(e)) {
    ElementExtension *x = element_extension_link(e);
    if (e == element || (x && same_prefix(x->prefix, prefix))) {
      if (!x) x = element_extension_create(e, doc->pool, doc);
      // An element with a URI of its own keeps it; one whose cache cannot
      // be made simply resolves again next time.
      if (x && !extension_own_namespace(x)) {
        x->namespace_uri = uri;
        x->namespace_cache = generation;
      }
    }
    if (e == stop) break;
  }
  return uri;
}

void element_prefix_changed(QuorvelElement *element) {
  ElementExtension *extension = element_extension_link(element);
  if (extension && extension->namespace_cache) {
    extension->namespace_uri = nullptr;
    extension->namespace_cache = 0;
  }
  // Descendants with the same prefix may have cached the answer through
  // this element: every answer is resolved again.
  document_namespaces_changed(quorvel_element_get_document(element));
}
