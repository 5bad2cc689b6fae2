// The steps every splice shares: the cycle check, detaching a node,
// linking it into a child list, and recording the change.
#include <climits>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "core/records/link_checked.h"
#include "core/tree/namespace_keep.h"
#include "core/tree/previous_sibling_table.h"
#include "core/tree/root_registry.h"
#include "core/records/node.h"
#include "core/tree/splice.h"

bool splice_creates_cycle(const QuorvelNode *node, const QuorvelNode *position) {
  if (node == position) return true;
  if (node->kind != QUORVEL_NODE_ELEMENT) return false;
  // Only a node with children can be an ancestor.
  if (!element_first_child(reinterpret_cast<const QuorvelElement *>(node))) return false;
  // Parent links up to the top, however deep: an ancestor left out would
  // close the tree into a loop.
  for (const QuorvelNode *n = node_get_parent(position); n; n = node_get_parent(n)) {
    if (n == node) return true;
  }
  return false;
}

void splice_record_child_change(QuorvelNode *parent, QuorvelDocument *doc) {
  if (parent && parent->kind == QUORVEL_NODE_ELEMENT) element_children_changed(reinterpret_cast<QuorvelElement *>(parent));
  document_record_child_change(doc);
}

void splice_remember_document(QuorvelNode *leaf, QuorvelDocument *doc) {
  if (!doc) return;
  switch (leaf->kind) {
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<QuorvelTextRecord *>(leaf);
      // A link that cannot be stored leaves the owner unknown, which only
      // means a later splice copies the text.
      if (text->document == 0) link_store_checked(text, &text->document, doc, doc);
      return;
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF: {
      auto *record = reinterpret_cast<QuorvelCommentRecord *>(leaf);
      if (!record->document) record->document = doc;
      return;
    }
    case QUORVEL_NODE_PI: {
      auto *pi = reinterpret_cast<QuorvelPiRecord *>(leaf);
      if (!pi->document) pi->document = doc;
      return;
    }
    default:
      return;
  }
}

void splice_detach(QuorvelNode *node, const QuorvelElement *destination) {
  if (node_get_parent(node)) {
    splice_unlink_toward(node, destination);
    return;
  }
  if (QuorvelDocument *doc = splice_toplevel_owner(node)) {
    if (node->kind == QUORVEL_NODE_ELEMENT)
      (void)namespace_keep_on_detach(reinterpret_cast<QuorvelElement *>(node), doc, destination);
    splice_toplevel_remove(doc, node);
    document_record_child_change(doc);
  }
}

bool splice_find_previous(const QuorvelElement *parent, const QuorvelNode *child, QuorvelNode **previous) {
  QuorvelNode *before = nullptr;
  QuorvelNode *c = element_first_child(parent);
  size_t steps = 0;
  for (; c && steps <= kPreviousShortWalk; before = c, c = quorvel_node_get_next_sibling(c), ++steps) {
    if (c != child) continue;
    *previous = before;
    return true;
  }
  if (!c) return false;
  // A long child list: the document's table answers for the parent whose
  // children are being taken out one by one, else the walk goes on.
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  if (previous_table_find(doc, parent, child, previous)) return true;
  if (previous_table_prepare(doc, parent) && previous_table_find(doc, parent, child, previous)) return true;
  for (; c; before = c, c = quorvel_node_get_next_sibling(c), ++steps) {
    if (c != child) continue;
    *previous = before;
    previous_table_walked(doc, parent, steps);
    return true;
  }
  return false;
}

bool splice_find_previous_in(QuorvelDocument *doc, const QuorvelElement *parent, const QuorvelNode *child,
                             QuorvelNode **previous) {
  return previous_table_find(doc, parent, child, previous) || splice_find_previous(parent, child, previous);
}

bool splice_link_child(QuorvelElement *parent, QuorvelNode *previous, QuorvelNode *node, QuorvelDocument *doc) {
  CompactLink *own_next = node_next_field(node);
  CompactLink *own_parent = node_parent_field(node);
  CompactLink *into = previous ? node_next_field(previous) : &parent->first_child;
  if (!own_next || !own_parent || !into) return false;
  void *into_holder = previous ? static_cast<void *>(previous) : static_cast<void *>(parent);
  QuorvelNode *next = previous ? quorvel_node_get_next_sibling(previous) : element_first_child(parent);

  if (!link_store_checked(node, own_next, next, doc)) return false;
  if (!link_store_checked(node, own_parent, parent, doc)) {
    *own_next = 0;
    return false;
  }
  if (!link_store_checked(into_holder, into, node, doc)) {
    *own_next = 0;
    *own_parent = 0;
    return false;
  }
  if (node->kind == QUORVEL_NODE_ELEMENT && parent->child_count != UINT32_MAX) ++parent->child_count;
  return true;
}
