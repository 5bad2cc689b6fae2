// Prefix normalization of the html and xhtml output methods for HTML5
// (Serialization 3.0 §6 and §7.1): elements in the XHTML, SVG and MathML
// namespaces are written unprefixed, under default namespace declarations,
// and the prefixes that named them are declared only where an attribute
// still uses them. The result tree is rewritten before it is serialized.
#include <cstring>
#include <string_view>

#include "core/records/element.h"
#include "output/scratch_array.h"
#include "xslt/output/result_serialize.h"

namespace {

constexpr std::string_view kUnprefixedNamespaces[] = {
    "http://www.w3.org/1999/xhtml", "http://www.w3.org/2000/svg", "http://www.w3.org/1998/Math/MathML"};

bool unprefixed_namespace(const char *uri) {
  if (!uri) return false;
  for (std::string_view known : kUnprefixedNamespaces)
    if (known == uri) return true;
  return false;
}

bool same(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

struct ElementName {
  QuorvelElement *element;
  const char *uri;  // the namespace before the rewrite; NULL: none
};

struct AttributePrefix {
  QuorvelElement *owner;
  const char *prefix;
  const char *uri;
};

// Every element of the tree in document order, with its namespace, and
// every prefixed attribute in one of the rewritten namespaces.
bool collect(QuorvelElement *root, ScratchArray<ElementName> *elements, ScratchArray<AttributePrefix> *attributes) {
  QuorvelNode *node = &root->header;
  while (node) {
    if (node->kind == QUORVEL_NODE_ELEMENT) {
      QuorvelElement *element = quorvel_node_as_element(node);
      if (!elements->push({element, quorvel_element_get_namespace_uri(element)})) return false;
      for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
        const char *prefix = quorvel_attribute_prefix(a);
        const char *uri = quorvel_attribute_namespace_uri(a);
        if (prefix && unprefixed_namespace(uri) && !attributes->push({element, prefix, uri})) return false;
      }
      if (QuorvelNode *child = quorvel_node_first_child(node)) {
        node = child;
        continue;
      }
    }
    while (node && node != &root->header && !quorvel_node_next_sibling(node)) node = quorvel_node_parent(node);
    if (!node || node == &root->header) break;
    node = quorvel_node_next_sibling(node);
  }
  return true;
}

// Drops the element's own prefixed declarations of the rewritten namespaces.
void drop_prefixed_declarations(QuorvelElement *element) {
  for (;;) {
    const char *drop = nullptr;
    const ElementExtension *extension = element_extension_link(element);
    for (const QuorvelNamespace *ns = extension ? extension->namespaces : nullptr; ns; ns = ns->next)
      if (ns->prefix && *ns->prefix && unprefixed_namespace(ns->uri)) drop = ns->prefix;
    if (!drop || quorvel_element_remove_namespace_definition(element, drop) != QUORVEL_OK) return;
  }
}

}  // namespace

bool xslt_normalize_html5_prefixes(QuorvelElement *root) {
  if (!root) return true;
  ScratchArray<ElementName> elements;
  ScratchArray<AttributePrefix> attributes;
  if (!collect(root, &elements, &attributes)) return false;
  bool rewritten = false;
  for (const ElementName &e : elements) {
    const char *prefix = quorvel_element_get_prefix(e.element);
    if (prefix && *prefix && unprefixed_namespace(e.uri)) rewritten = true;
  }
  if (!rewritten) return true;
  for (const ElementName &e : elements) {
    const char *prefix = quorvel_element_get_prefix(e.element);
    if (prefix && *prefix && unprefixed_namespace(e.uri)) quorvel_element_set_prefix(e.element, nullptr);
    drop_prefixed_declarations(e.element);
  }
  // Parents first: each element finds the default namespace its ancestors
  // now give it, and declares its own where that differs.
  for (const ElementName &e : elements) {
    const char *prefix = quorvel_element_get_prefix(e.element);
    if (prefix && *prefix) {
      if (!same(quorvel_element_lookup_namespace(e.element, prefix), e.uri) &&
          quorvel_element_add_namespace_definition(e.element, prefix, e.uri) != QUORVEL_OK)
        return false;
      continue;
    }
    if (same(quorvel_element_lookup_namespace(e.element, nullptr), e.uri)) continue;
    quorvel_element_remove_namespace_definition(e.element, nullptr);
    if (quorvel_element_add_namespace_definition(e.element, nullptr, e.uri ? e.uri : "") != QUORVEL_OK) return false;
  }
  for (const AttributePrefix &a : attributes)
    if (!same(quorvel_element_lookup_namespace(a.owner, a.prefix), a.uri) &&
        quorvel_element_add_namespace_definition(a.owner, a.prefix, a.uri) != QUORVEL_OK)
      return false;
  return true;
}
