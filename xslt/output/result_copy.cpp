// Copies of source nodes in the result tree: element shells, leaf nodes and
// the deep copy of an element's subtree. The deep copy walks the source
// through its parent links, so its depth costs no stack.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/compact_link.h"
#include "core/records/node.h"
#include "xslt/model/engine.h"

QuorvelElement *out_copy_elem(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *source) {
  if (!state || !state->result_document) return nullptr;
  const char *name = source ? element_local_name(source) : nullptr;
  QuorvelElement *copy = quorvel_element_create(state->result_document, name);
  if (!copy) return nullptr;
  if (source) {
    const char *prefix = quorvel_element_get_prefix(source);
    if (prefix && *prefix) quorvel_element_set_prefix(copy, prefix);
    const char *uri = quorvel_element_get_namespace_uri(source);
    if (uri && *uri) quorvel_element_set_namespace_uri(copy, uri);
  }
  out_place_elem(state, parent, copy);
  return copy;
}

void out_copy_leaf(XsltTransformState *state, QuorvelElement *parent, QuorvelNode *source) {
  QuorvelDocument *doc = state->result_document;
  if (!doc || !source) return;
  QuorvelNode *node = nullptr;
  switch (source->kind) {
    case QUORVEL_NODE_COMMENT:
      node = quorvel_comment_node_create(doc, quorvel_comment_node_get_content(source));
      break;
    case QUORVEL_NODE_CDATA:
      node = quorvel_cdata_node_create(doc, quorvel_cdata_node_get_content(source));
      break;
    case QUORVEL_NODE_PI:
      node = quorvel_pi_node_create(doc, quorvel_pi_node_get_target(source), quorvel_pi_node_get_data(source));
      break;
    default:
      return;
  }
  if (!node) return;
  if (parent)
    out_append_child(state, parent, node);
  else
    xslt_append_fragment_node(state, node);
}

namespace {

bool is_namespace_attribute(const char *name) {
  return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

// The copy of one element with its namespaces and attributes, placed under
// `parent`; NULL when it cannot be created. The top of a deep copy reads
// the declarations of every ancestor, the elements below it only their own.
QuorvelElement *copy_element(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *source, bool top) {
  QuorvelElement *copy = out_copy_elem(state, parent, source);
  if (!copy) return nullptr;
  // copy-namespaces="no" (XSLT 3.0 §11.9.2): only the namespaces the names
  // use, which declare_used_prefixes gives below.
  bool default_seen = !state->copying_without_namespaces && copy_in_scope_namespaces(source, copy, top);
  if (parent && !default_seen) {
    const char *inherited = quorvel_element_lookup_namespace(parent, nullptr);
    const char *own = quorvel_element_get_namespace_uri(source);
    if (inherited && *inherited && !(own && *own)) quorvel_element_add_namespace_definition(copy, nullptr, "");
  }
  declare_used_prefixes(source, copy);
  for (QuorvelAttribute *a = quorvel_element_first_attribute(source); a; a = quorvel_attribute_next(a)) {
    const char *name = quorvel_attribute_get_name(a);
    const char *value = quorvel_attribute_get_value(source, a);
    // Declarations held as attributes were copied as declarations above.
    if (!*name || !value || is_namespace_attribute(name)) continue;
    quorvel_element_set_attribute(copy, name, value);
  }
  return copy;
}

bool copyable_element(QuorvelNode *node) {
  if (!node || node->kind != QUORVEL_NODE_ELEMENT) return false;
  const char *name = element_local_name(reinterpret_cast<QuorvelElement *>(node));
  return name && *name;
}

void copy_child_leaf(XsltTransformState *state, QuorvelElement *parent, QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_TEXT) {
    xslt_copy_text_node(state, parent, node);
    return;
  }
  out_copy_leaf(state, parent, node);
}

}  // namespace

QuorvelElement *copy_node_deep(XsltTransformState *state, QuorvelNode *source, QuorvelElement *parent) {
  if (!state || !copyable_element(source)) return nullptr;
  auto *top = reinterpret_cast<QuorvelElement *>(source);
  QuorvelElement *top_copy = copy_element(state, parent, top, true);
  if (!top_copy) return nullptr;
  QuorvelElement *source_parent = top;
  QuorvelElement *copy_parent = top_copy;
  QuorvelNode *node = element_first_child(top);
  for (;;) {
    while (node) {
      if (copyable_element(node)) {
        auto *element = reinterpret_cast<QuorvelElement *>(node);
        QuorvelElement *copy = copy_element(state, copy_parent, element, false);
        QuorvelNode *first = copy ? element_first_child(element) : nullptr;
        if (first) {
          source_parent = element;
          copy_parent = copy;
          node = first;
          continue;
        }
      } else if (node->kind != QUORVEL_NODE_ELEMENT) {
        copy_child_leaf(state, copy_parent, node);
      }
      node = quorvel_node_get_next_sibling(node);
    }
    if (source_parent == top) return top_copy;
    node = quorvel_node_get_next_sibling(&source_parent->header);
    source_parent = element_parent(source_parent);
    copy_parent = element_parent(copy_parent);
  }
}
