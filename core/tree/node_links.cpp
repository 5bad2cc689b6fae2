// Parent and sibling links by node kind, and the owning document of a node.
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"

QuorvelNode *node_get_parent(const QuorvelNode *node) {
  CompactLink *field = node_parent_field(const_cast<QuorvelNode *>(node));
  // A kind that has no parent field reads as having no parent.
  return field ? static_cast<QuorvelNode *>(link_decode(node, field)) : nullptr;
}

void node_set_parent(QuorvelNode *node, const QuorvelNode *parent) {
  CompactLink *field = node_parent_field(node);
  if (field) link_store(node, field, parent);
}

// A text inside an element climbs one step and takes that element's answer; the document kept in a
// leaf's own record counts only when the leaf has no parent.
QuorvelDocument *node_public_document(const QuorvelNode *node) {
  // Climb to the nearest element: its document answers for every node below it.
  while (node) {
    if (node->kind == QUORVEL_NODE_ELEMENT)
      return quorvel_element_get_document(reinterpret_cast<const QuorvelElement *>(node));
    if (node->kind == QUORVEL_NODE_DOCUMENT)
      return reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
    QuorvelNode *parent = node_get_parent(node);
    if (parent) {
      node = parent;
      continue;
    }
    // Reached only by a node without parent, such as a leaf that splice_unlink_toward has taken
    // out.
    switch (node->kind) {
      case QUORVEL_NODE_TEXT: {
        auto *text = reinterpret_cast<const QuorvelTextRecord *>(node);
        // The text record holds its document as a compact link, which must be decoded; the other
        // leaf records hold a plain pointer.
        return static_cast<QuorvelDocument *>(link_decode(text, &text->document));
      }
      case QUORVEL_NODE_COMMENT:
      case QUORVEL_NODE_CDATA:
      case QUORVEL_NODE_ENTITY_REF:
        // CDATA and entity reference nodes are read through the comment record too, so all three
        // kinds must keep their document at the same place.
        return reinterpret_cast<const QuorvelCommentRecord *>(node)->document;
      case QUORVEL_NODE_PI:
        return reinterpret_cast<const QuorvelPiRecord *>(node)->document;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

void quorvel_node_prepend_child(QuorvelNode *parent, QuorvelNode *child) {
  // Both nodes must be elements; anything else is ignored without a report to the caller.
  if (!parent || !child || parent->kind != QUORVEL_NODE_ELEMENT || child->kind != QUORVEL_NODE_ELEMENT) return;
  quorvel_element_prepend_child_internal(reinterpret_cast<QuorvelElement *>(parent), child);
}
