// Unlinking a node from its parent's children.
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/tree/detached_names.h"
#include "core/tree/namespace_keep.h"
#include "core/records/node.h"
#include "core/tree/previous_sibling_table.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"

QuorvelStatus splice_unlink_toward(QuorvelNode *node, const QuorvelElement *destination) {
  if (!node) return QUORVEL_ERROR_NULL;
  QuorvelNode *parent = node_get_parent(node);
  if (!parent) return QUORVEL_ERROR_NOT_FOUND;
  // Look the document up while the element is still in the tree: once
  // detached it answers through the document its name carries (or a
  // registry entry).
  QuorvelDocument *doc = nullptr;
  bool is_element = node->kind == QUORVEL_NODE_ELEMENT;
  if (is_element) {
    doc = quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(node));
    // The bindings taken from the ancestors go along; should memory run
    // out, the node is still unlinked (callers rely on it), only without
    // every namespace it had.
    (void)namespace_keep_on_detach(reinterpret_cast<QuorvelElement *>(node), doc, destination);
  }

  QuorvelNode *previous = nullptr;
  if (parent->kind == QUORVEL_NODE_ELEMENT) {
    if (!splice_find_previous(reinterpret_cast<QuorvelElement *>(parent), node, &previous)) return QUORVEL_ERROR_NOT_FOUND;
  } else {
    QuorvelNode *c = quorvel_node_first_child_internal(parent);
    while (c && c != node) {
      previous = c;
      c = quorvel_node_get_next_sibling(c);
    }
    if (!c) return QUORVEL_ERROR_NOT_FOUND;
  }
  QuorvelNode *next = quorvel_node_get_next_sibling(node);
  if (previous) {
    quorvel_node_set_next_sibling(previous, next);
  } else {
    auto *p = reinterpret_cast<QuorvelElement *>(parent);
    link_store(p, &p->first_child, next);
  }
  quorvel_node_set_next_sibling(node, nullptr);
  node_set_parent(node, nullptr);

  auto *p = reinterpret_cast<QuorvelElement *>(parent);
  p->header.flags += kElementStampStep;
  if (is_element) {
    auto *element = reinterpret_cast<QuorvelElement *>(node);
    if (doc && !detached_names_bind(element, doc)) quorvel_root_doc_register(element, doc);
    if (p->child_count) --p->child_count;
  }
  QuorvelDocument *parent_doc = doc ? doc : node_public_document(parent);
  if (parent->kind == QUORVEL_NODE_ELEMENT) previous_table_unlinked(parent_doc, p, previous, next);
  // A leaf keeps knowing its document, so that linking it in again moves
  // this very node instead of a copy.
  if (!is_element) splice_remember_document(node, parent_doc);
  document_record_child_change(parent_doc);
  return QUORVEL_OK;
}

extern "C" QuorvelStatus quorvel_node_unlink(QuorvelNode *node) { return splice_unlink_toward(node, nullptr); }
