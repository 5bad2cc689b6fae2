// Appending a node to an element through the editing interface: argument
// and cycle checks, adoption of nodes of other documents (core/tree/splice.h),
// and recording the change.
#include "core/tree/element_append.h"

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "core/memory/element_slabs.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"

namespace {

// Kinds that can be children are exactly those with a parent link.
bool can_be_child(QuorvelNode *node) { return node_parent_field(node) != nullptr; }

// Whether `node` is `element` or one of its ancestors. The whole chain is
// followed, however deep: an ancestor left untested would close a cycle
// that every later walk of the tree runs around for ever.
// A node without children is no ancestor of anything, which keeps the
// usual append of a new element free of a climb through a deep tree.
bool is_self_or_ancestor(const QuorvelNode *node, const QuorvelElement *element) {
  if (node->kind != QUORVEL_NODE_ELEMENT) return false;
  if (!element_first_child(reinterpret_cast<const QuorvelElement *>(node))) return node == &element->header;
  for (const QuorvelElement *e = element; e; e = element_parent(e)) {
    if (&e->header == node) return true;
  }
  return false;
}

// -5 for a parent that is not an element, a node that cannot be a child,
// and a node that is the parent or one of its ancestors; else 0.
QuorvelStatus check_append(const QuorvelElement *parent, QuorvelNode *node) {
  if (parent->header.kind != QUORVEL_NODE_ELEMENT || !can_be_child(node) || is_self_or_ancestor(node, parent))
    return QUORVEL_ERROR_INVALID;
  return QUORVEL_OK;
}

}  // namespace

void element_record_child_change(QuorvelElement *parent, QuorvelDocument *doc) {
  // The fast append has advanced the stamp already.
  element_cursor_drop(parent);
  document_record_child_change(doc);
}

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_append_child_after(QuorvelElement *parent, QuorvelNode *node,
                                                             QuorvelNode *last) {
  if (!parent || !node) return QUORVEL_ERROR_NULL;
  if (QuorvelStatus status = check_append(parent, node); status != QUORVEL_OK) return status;
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  // Elements just made in this document skip the document lookup.
  if (!doc || !element_in_current_slab(doc, node)) {
    node = adopt_for_splice(node, doc, parent);
    if (!node) return QUORVEL_ERROR_MEMORY;
  }
  // Out of its old place first: a parent's children, or a document's top
  // level (the fast append below knows parents only).
  splice_detach(node, parent);
  // The hint is checked there: a stale one only costs the usual search.
  quorvel_element_append_child_hint_doc(parent, node, doc, last != node ? last : nullptr);
  if (node_get_parent(node) != &parent->header) return QUORVEL_ERROR_MEMORY;
  element_record_child_change(parent, doc);
  return QUORVEL_OK;
}

QUORVEL_API QuorvelStatus quorvel_element_append_child(QuorvelElement *parent, QuorvelNode *node) {
  return quorvel_element_append_child_after(parent, node, nullptr);
}

QUORVEL_API QuorvelStatus quorvel_element_add_child_addr(QuorvelElement *parent, QuorvelNode *node) {
  return quorvel_element_append_child(parent, node);
}

QUORVEL_API QuorvelStatus quorvel_element_add_child_addr_installed(QuorvelElement *parent, QuorvelNode *node,
                                                                   QuorvelNode **out) {
  if (!parent || !node) return QUORVEL_ERROR_NULL;
  if (out) *out = node;
  if (QuorvelStatus status = check_append(parent, node); status != QUORVEL_OK) return status;
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  if (node_public_document(node) != doc) {
    node = adopt_for_splice(node, doc, parent);
    if (!node) return QUORVEL_ERROR_MEMORY;
  }
  QuorvelStatus status = quorvel_element_append_child(parent, node);
  if (status == QUORVEL_OK && out) *out = node;
  return status;
}

}  // extern "C"
