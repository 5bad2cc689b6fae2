// Namespace declarations on elements: enumeration over the declaration list
// and the declaration attributes, adding and removing list entries.
#include "core/tree/namespace_declarations.h"

#include <cstring>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/tree/edit_checks.h"
#include "core/tree/namespace_keep.h"
#include "core/memory/pool.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"

namespace {

bool is_default_prefix(const char *prefix) { return !prefix || !*prefix; }

constexpr size_t kXmlnsLength = 5;

}  // namespace

bool prefix_declared_in_scope(const QuorvelElement *element, const char *prefix, size_t length) {
  for (const QuorvelElement *e = element; is_element(reinterpret_cast<const QuorvelNode *>(e));
       e = element_parent(e)) {
    NamespaceDeclarationCursor cursor(e);
    NamespaceDeclaration declaration{};
    while (cursor.next(&declaration)) {
      if (declaration.prefix && std::strlen(declaration.prefix) == length &&
          std::memcmp(declaration.prefix, prefix, length) == 0)
        return declaration.uri && *declaration.uri;
    }
  }
  return false;
}

NamespaceDeclarationCursor::NamespaceDeclarationCursor(const QuorvelElement *element)
    : entry_(nullptr), attribute_(nullptr), list_done_(false) {
  if (!element) return;
  const ElementExtension *extension = element_extension_link(element);
  entry_ = extension ? extension->namespaces : nullptr;
  attribute_ = attribute_first(element);
}

bool NamespaceDeclarationCursor::next(NamespaceDeclaration *out) {
  if (!list_done_) {
    if (entry_) {
      *out = NamespaceDeclaration{entry_->prefix, entry_->uri, true};
      entry_ = entry_->next;
      return true;
    }
    list_done_ = true;
  }
  while (attribute_) {
    const QuorvelAttribute *attribute = attribute_;
    attribute_ = attribute_next(attribute);
    const char *name = attribute_name(attribute);
    size_t length = std::strlen(name);
    if (length < kXmlnsLength || std::memcmp(name, "xmlns", kXmlnsLength) != 0) continue;
    // "xmlns" declares the default namespace; otherwise the prefix is what
    // follows the sixth byte (the ':' of "xmlns:").
    const char *prefix = length == kXmlnsLength ? nullptr : name + kXmlnsLength + 1;
    *out = NamespaceDeclaration{prefix, attribute_stored_value(attribute), false};
    return true;
  }
  return false;
}

int element_namespace_decl_at(const QuorvelElement *element, size_t index, const char **prefix, const char **uri) {
  if (!element) return 0;
  NamespaceDeclarationCursor cursor(element);
  NamespaceDeclaration declaration{};
  for (size_t i = 0; cursor.next(&declaration); ++i) {
    if (i != index) continue;
    if (prefix) *prefix = declaration.prefix;
    if (uri) *uri = declaration.uri;
    return 1;
  }
  return 0;
}

namespace {

// The attributes of `e` named with the prefix of `ns` through it keep its
// URI as their own. False when memory runs out.
bool keep_attributes_of_prefix(QuorvelElement *e, const QuorvelNamespace *ns, QuorvelDocument *doc) {
  for (QuorvelAttribute *a = attribute_first(e); a; a = attribute_next(a)) {
    if (attribute_scope_prefix(a) != ns->prefix) continue;
    const AttributePrefixInfo *seen = attribute_prefix_info(a);
    if (seen && seen->namespace_uri) continue;
    const char *uri = attribute_namespace(a);
    if (!uri || std::strcmp(uri, ns->uri) != 0) continue;
    if (!seen && !attribute_attach_prefix(a, e, doc->pool, doc)) return false;
    AttributePrefixInfo *info = attribute_prefix_info(a);
    char *copy = info ? quorvel_pool_strdup(doc->pool, uri) : nullptr;
    if (!copy) return false;
    info->namespace_uri = copy;
  }
  return true;
}

// Before a prefix's declaration goes: where no element above declares the
// prefix too (names then take that declaration), the elements of the
// subtree named with the prefix through this declaration keep its URI as
// their own, so that no name is left with a prefix bound nowhere, which no
// text can express (the writer declares the URI where it is needed). Names
// without a prefix simply leave the default namespace. False when memory
// runs out.
bool keep_names_of_prefix(QuorvelElement *top, const QuorvelNamespace *ns) {
  QuorvelDocument *doc = quorvel_element_get_document(top);
  const char *prefix = ns->prefix;
  if (is_default_prefix(prefix) || !ns->uri || !*ns->uri || !doc || !doc->pool) return true;
  const QuorvelElement *parent = element_parent(top);
  if (parent && prefix_declared_in_scope(parent, prefix, std::strlen(prefix))) return true;
  const auto same_prefix = [prefix](const char *other) { return other && std::strcmp(other, prefix) == 0; };
  for (QuorvelElement *e = top; e;) {
    if (!extension_own_namespace(element_extension_link(e)) && same_prefix(quorvel_element_prefix(e))) {
      const char *uri = quorvel_element_namespace(e);
      if (uri && std::strcmp(uri, ns->uri) == 0) {
        ElementExtension *x = element_extension_create(e, doc->pool, doc);
        char *copy = x ? quorvel_pool_strdup(doc->pool, uri) : nullptr;
        if (!copy) return false;
        x->namespace_uri = copy;
        x->namespace_cache = 0;
      }
    }
    if (!keep_attributes_of_prefix(e, ns, doc)) return false;
    if (QuorvelElement *child = quorvel_element_first_child_any(e)) {
      e = child;
      continue;
    }
    while (e && e != top && !quorvel_element_next_sibling_any(e)) e = quorvel_element_parent(e);
    e = e && e != top ? quorvel_element_next_sibling_any(e) : nullptr;
  }
  return true;
}

}  // namespace

extern "C" {

QUORVEL_API size_t quorvel_element_namespace_count(QuorvelElement *element) {
  if (!is_element(reinterpret_cast<QuorvelNode *>(element))) return 0;
  NamespaceDeclarationCursor cursor(element);
  NamespaceDeclaration declaration{};
  size_t count = 0;
  while (cursor.next(&declaration)) ++count;
  return count;
}

QUORVEL_API const char *quorvel_element_namespace_decl_prefix(QuorvelElement *element, size_t index) {
  const char *prefix = nullptr;
  return element_namespace_decl_at(element, index, &prefix, nullptr) ? prefix : nullptr;
}

QUORVEL_API const char *quorvel_element_namespace_decl_uri(QuorvelElement *element, size_t index) {
  const char *uri = nullptr;
  return element_namespace_decl_at(element, index, nullptr, &uri) ? uri : nullptr;
}

QUORVEL_API QuorvelStatus quorvel_element_add_namespace_definition(QuorvelElement *element, const char *prefix,
                                                                   const char *uri) {
  if (!element || !uri) return QUORVEL_ERROR_NULL;
  if (is_default_prefix(prefix)) prefix = nullptr;
  QuorvelDocument *doc = quorvel_element_get_document(element);
  bool repeat = false;
  if (!qv::check_edit_namespace(doc, "quorvel_element_add_namespace_definition", prefix, uri) ||
      !qv::check_edit_redeclaration(doc, "quorvel_element_add_namespace_definition", element, prefix, uri, &repeat))
    return QUORVEL_ERROR_INVALID;
  if (repeat) return QUORVEL_OK;
  // The entry goes into the pool the element's own records live in: its
  // document's, or for an element without document the pool of its
  // extension record.
  ElementStorage storage = element_storage(element);
  if (!storage.pool) return QUORVEL_ERROR_MEMORY;
  QuorvelNamespace *ns = quorvel_namespace_new_pooled(prefix, uri, storage.pool);
  if (!ns) return QUORVEL_ERROR_MEMORY;
  return quorvel_element_add_namespace(element, ns) == 0 ? QUORVEL_OK : QUORVEL_ERROR_MEMORY;
}

QUORVEL_API QuorvelStatus quorvel_element_set_default_namespace(QuorvelElement *element, const char *uri) {
  if (element && uri &&
      !qv::check_edit_namespace(quorvel_element_get_document(element), "quorvel_element_set_default_namespace",
                                nullptr, uri))
    return QUORVEL_ERROR_INVALID;
  return quorvel_element_add_namespace_definition(element, nullptr, uri);
}

QUORVEL_API QuorvelStatus quorvel_element_remove_namespace_definition(QuorvelElement *element, const char *prefix) {
  if (!element) return QUORVEL_ERROR_NULL;
  ElementExtension *extension = element_extension_link(element);
  if (!extension) return QUORVEL_ERROR_NOT_FOUND;
  for (QuorvelNamespace **link = &extension->namespaces; *link; link = &(*link)->next) {
    QuorvelNamespace *ns = *link;
    bool match = is_default_prefix(prefix) ? is_default_prefix(ns->prefix)
                                           : ns->prefix && std::strcmp(ns->prefix, prefix) == 0;
    if (!match) continue;
    if (!keep_names_of_prefix(element, ns)) return QUORVEL_ERROR_MEMORY;
    *link = ns->next;
    ns->next = nullptr;
    document_namespaces_changed(quorvel_element_get_document(element));
    return QUORVEL_OK;
  }
  return QUORVEL_ERROR_NOT_FOUND;
}

}  // extern "C"
