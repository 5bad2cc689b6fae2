// Prepending a child and inserting a node before or after a reference node.
// Every splice checks its arguments first, adopts the node into the
// document it goes to (a node of another document is replaced by a copy),
// takes it out of its old place and links it in its new one.
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"

namespace {

enum class Place { kFirst, kBefore, kAfter };

// Adoption into `target` and detaching from the old place; NULL when no
// copy could be made.
QuorvelNode *take_for(QuorvelNode *node, QuorvelDocument *target, const QuorvelElement *destination = nullptr) {
  QuorvelNode *placed = adopt_for_splice(node, target, destination);
  if (placed) splice_detach(placed, destination);
  return placed;
}

QuorvelStatus insert_into_element(QuorvelElement *parent, Place place, QuorvelNode *reference, QuorvelNode *node) {
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  QuorvelNode *placed = take_for(node, doc, parent);
  if (!placed) return QUORVEL_ERROR_MEMORY;
  // Detaching may have taken the reference's predecessor away, so the
  // place is looked up only now.
  QuorvelNode *previous = nullptr;
  if (place == Place::kAfter) previous = reference;
  if (place == Place::kBefore && !splice_find_previous(parent, reference, &previous)) return QUORVEL_ERROR_INVALID;
  if (!splice_link_child(parent, previous, placed, doc)) return QUORVEL_ERROR_MEMORY;
  splice_record_child_change(&parent->header, doc);
  return QUORVEL_OK;
}

QuorvelStatus insert_at_top(QuorvelDocument *doc, QuorvelNode *reference, QuorvelNode *node, bool after) {
  // A document holds one element at its top level: its root.
  if (node->kind == QUORVEL_NODE_ELEMENT) return QUORVEL_ERROR_INVALID;
  QuorvelNode *placed = take_for(node, doc);
  if (!placed) return QUORVEL_ERROR_MEMORY;
  splice_remember_document(placed, doc);
  splice_toplevel_insert(doc, reference, placed, after);
  document_record_child_change(doc);
  return QUORVEL_OK;
}

QuorvelStatus insert_next_to(QuorvelNode *reference, QuorvelNode *node, bool after) {
  if (!reference || !node) return QUORVEL_ERROR_NULL;
  if (!node_can_be_child(node) || !node_can_be_child(reference) || splice_creates_cycle(node, reference))
    return QUORVEL_ERROR_INVALID;
  if (QuorvelNode *parent = node_get_parent(reference)) {
    QuorvelNode *previous = nullptr;
    if (parent->kind != QUORVEL_NODE_ELEMENT || !splice_find_previous(reinterpret_cast<QuorvelElement *>(parent), reference, &previous))
      return QUORVEL_ERROR_INVALID;
    return insert_into_element(reinterpret_cast<QuorvelElement *>(parent), after ? Place::kAfter : Place::kBefore,
                               reference, node);
  }
  if (QuorvelDocument *doc = splice_toplevel_owner(reference)) return insert_at_top(doc, reference, node, after);
  // A detached reference has no list to insert into: sibling links without
  // a parent would leave a node that no parent counts, and later moves of
  // either node could close a loop.
  return QUORVEL_ERROR_INVALID;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_prepend_child(QuorvelElement *parent, QuorvelNode *node) {
  if (!parent || !node) return QUORVEL_ERROR_NULL;
  if (!is_element(&parent->header) || !node_can_be_child(node) || splice_creates_cycle(node, &parent->header))
    return QUORVEL_ERROR_INVALID;
  return insert_into_element(parent, Place::kFirst, nullptr, node);
}

QUORVEL_API QuorvelStatus quorvel_element_insert_before(QuorvelNode *reference, QuorvelNode *node) {
  return insert_next_to(reference, node, false);
}

QUORVEL_API QuorvelStatus quorvel_element_insert_after(QuorvelNode *reference, QuorvelNode *node) {
  return insert_next_to(reference, node, true);
}

}  // extern "C"
