// Removing one child or all children of an element or a document node.
// Removed nodes stay in their document's memory, detached; a removed element
// is given a name that carries its document first (else a root-registry
// entry), so that it still finds its document and nothing is changed when
// neither can be had.
#include "core/records/document.h"
#include "core/tree/detached_names.h"
#include "core/tree/document_toplevel.h"
#include "core/records/element.h"
#include "core/records/link_checked.h"
#include "core/tree/namespace_keep.h"
#include "core/records/node.h"
#include "core/tree/previous_sibling_table.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"

namespace {

QuorvelDocument *document_node_document(const QuorvelNode *node) {
  return reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
}

// Makes sure a detached element will answer `doc` as its document and
// keeps the namespaces of its subtree.
bool keeps_document(QuorvelNode *node, QuorvelDocument *doc) {
  if (!doc || node->kind != QUORVEL_NODE_ELEMENT) return true;
  auto *element = reinterpret_cast<QuorvelElement *>(node);
  if (!namespace_keep_on_detach(element, doc)) return false;
  if (detached_names_bind(element, doc)) return true;
  quorvel_root_doc_register(element, doc);
  return (element->flags2 & kElementRegistered) != 0;
}

// Clears a removed child's links and gives a leaf its document.
void release_child(QuorvelNode *child, QuorvelDocument *doc) {
  quorvel_node_set_next_sibling(child, nullptr);
  node_set_parent(child, nullptr);
  splice_remember_document(child, doc);
}

// The text and CDATA nodes that directly follow an element: its tail.
bool is_tail_node(const QuorvelNode *node) {
  return node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_CDATA;
}

// Unlinks `child` and, with `with_tail`, the tail after it from `parent` in
// one pass: one lookup of the previous sibling, one link stored (the only
// step that can fail, so a failure leaves the children as they were), one
// change recorded.
QuorvelStatus remove_from_element(QuorvelElement *parent, QuorvelNode *child, bool with_tail) {
  QuorvelNode *previous = nullptr;
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  // Another parent's child is refused before any walk of the children.
  if (node_get_parent(child) != &parent->header || !splice_find_previous_in(doc, parent, child, &previous))
    return QUORVEL_ERROR_INVALID;
  if (!keeps_document(child, doc)) return QUORVEL_ERROR_MEMORY;
  QuorvelNode *next = quorvel_node_get_next_sibling(child);
  if (with_tail && child->kind == QUORVEL_NODE_ELEMENT) {
    while (next && is_tail_node(next)) next = quorvel_node_get_next_sibling(next);
  }
  CompactLink *into = previous ? node_next_field(previous) : &parent->first_child;
  void *holder = previous ? static_cast<void *>(previous) : static_cast<void *>(parent);
  if (!link_store_checked(holder, into, next, doc)) return QUORVEL_ERROR_MEMORY;
  for (QuorvelNode *node = child; node != next;) {
    QuorvelNode *after = quorvel_node_get_next_sibling(node);
    release_child(node, doc);
    node = after;
  }
  previous_table_unlinked(doc, parent, previous, next);
  if (child->kind == QUORVEL_NODE_ELEMENT && parent->child_count) --parent->child_count;
  splice_record_child_change(&parent->header, doc);
  return QUORVEL_OK;
}

QuorvelStatus remove_from_document(QuorvelDocument *doc, QuorvelNode *child) {
  if (!doc || node_get_parent(child)) return QUORVEL_ERROR_INVALID;
  bool is_root = document_root_element(doc) == reinterpret_cast<QuorvelElement *>(child);
  if (!is_root && !document_toplevel_contains(doc, child)) return QUORVEL_ERROR_INVALID;
  if (!keeps_document(child, doc)) return QUORVEL_ERROR_MEMORY;
  splice_toplevel_remove(doc, child);
  splice_remember_document(child, doc);
  document_record_child_change(doc);
  return QUORVEL_OK;
}

QuorvelStatus clear_element(QuorvelElement *element) {
  QuorvelDocument *doc = quorvel_element_get_document(element);
  QuorvelStatus status = splice_take_children(element, doc);
  if (status == QUORVEL_OK) splice_record_child_change(&element->header, doc);
  return status;
}

QuorvelStatus clear_document(QuorvelDocument *doc) {
  if (!doc) return QUORVEL_OK;
  QuorvelElement *root = document_root_element(doc);
  if (root && !keeps_document(&root->header, doc)) return QUORVEL_ERROR_MEMORY;
  QuorvelNode *node = doc->first_top;
  while (node) {
    QuorvelNode *next = quorvel_node_get_next_sibling(node);
    release_child(node, doc);
    node = next;
  }
  doc->first_top = doc->last_top = nullptr;
  if (root) quorvel_node_set_next_sibling(&root->header, nullptr);
  doc->root = doc->first_root = nullptr;
  document_record_child_change(doc);
  return QUORVEL_OK;
}

}  // namespace

QuorvelStatus splice_take_children(QuorvelElement *element, QuorvelDocument *doc) {
  for (QuorvelNode *c = element_first_child(element); c; c = quorvel_node_get_next_sibling(c)) {
    if (!keeps_document(c, doc)) return QUORVEL_ERROR_MEMORY;
  }
  QuorvelNode *child = element_first_child(element);
  while (child) {
    QuorvelNode *next = quorvel_node_get_next_sibling(child);
    release_child(child, doc);
    child = next;
  }
  element->first_child = 0;
  element->child_count = 0;
  return QUORVEL_OK;
}

QuorvelStatus quorvel_element_remove_all_children(QuorvelElement *node) {
  if (!node) return QUORVEL_ERROR_NULL;
  if (node->header.kind == QUORVEL_NODE_ELEMENT) return clear_element(node);
  if (node->header.kind == QUORVEL_NODE_DOCUMENT) return clear_document(document_node_document(&node->header));
  return QUORVEL_OK;
}

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_remove_child(QuorvelElement *parent, QuorvelNode *child) {
  if (!parent || !child) return QUORVEL_ERROR_NULL;
  if (parent->header.kind == QUORVEL_NODE_ELEMENT) return remove_from_element(parent, child, false);
  if (parent->header.kind == QUORVEL_NODE_DOCUMENT) return remove_from_document(document_node_document(&parent->header), child);
  return QUORVEL_ERROR_INVALID;
}

QUORVEL_API QuorvelStatus quorvel_element_remove_child_with_tail(QuorvelElement *parent, QuorvelElement *child) {
  if (!parent || !child) return QUORVEL_ERROR_NULL;
  if (child->header.kind != QUORVEL_NODE_ELEMENT) return QUORVEL_ERROR_INVALID;
  // A document's top level holds no text, so there the element leaves alone.
  if (parent->header.kind == QUORVEL_NODE_ELEMENT) return remove_from_element(parent, &child->header, true);
  if (parent->header.kind == QUORVEL_NODE_DOCUMENT)
    return remove_from_document(document_node_document(&parent->header), &child->header);
  return QUORVEL_ERROR_INVALID;
}

QUORVEL_API QuorvelStatus quorvel_element_remove_children(QuorvelElement *node) {
  return quorvel_element_remove_all_children(node);
}

}  // extern "C"
