// Generic node helpers: parent and sibling links by kind, owning document,
// freezing and the node vtables through which the serializer writes
// non-element children.
#pragma once

#include "core/node_records.h"

struct OutputBuffer;

// Kinds that can be the child of an element: element, text, comment, CDATA
// section, processing instruction, entity reference.
inline bool node_can_be_child(const QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_PI:
    case QUORVEL_NODE_ENTITY_REF:
      return true;
    default:
      return false;
  }
}

// Address of the parent link of a node of kind 0-4 or 10; NULL for kinds
// without one.
inline CompactLink *node_parent_field(QuorvelNode *node) {
  if (!node) return nullptr;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
      return &reinterpret_cast<QuorvelElement *>(node)->parent;
    case QUORVEL_NODE_TEXT:
      return &reinterpret_cast<QuorvelTextRecord *>(node)->parent;
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF:
      return &reinterpret_cast<QuorvelCommentRecord *>(node)->parent;
    case QUORVEL_NODE_PI:
      return &reinterpret_cast<QuorvelPiRecord *>(node)->parent;
    default:
      return nullptr;
  }
}

// Address of the next-sibling link; NULL for kinds without one.
inline CompactLink *node_next_field(QuorvelNode *node) {
  if (!node) return nullptr;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
      return &reinterpret_cast<QuorvelElement *>(node)->next_sibling;
    case QUORVEL_NODE_TEXT:
      return &reinterpret_cast<QuorvelTextRecord *>(node)->next_sibling;
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF:
      return &reinterpret_cast<QuorvelCommentRecord *>(node)->next_sibling;
    case QUORVEL_NODE_PI:
      return &reinterpret_cast<QuorvelPiRecord *>(node)->next_sibling;
    default:
      return nullptr;
  }
}
QuorvelNode *node_get_parent(const QuorvelNode *node);
void node_set_parent(QuorvelNode *node, const QuorvelNode *parent);
// Owning document of any node (elements through the root-document registry).
QuorvelDocument *node_public_document(const QuorvelNode *node);

void quorvel_node_freeze(QuorvelNode *node);
void quorvel_node_prepend_child(QuorvelNode *parent, QuorvelNode *child);

struct NodeVtable {
  void (*serialize)(QuorvelNode *node, OutputBuffer *out);
  const char *kind_name;
  int32_t kind;
};
// Indexed by kind; NULL for kinds 6, 7 and 8 and out-of-range kinds.
const NodeVtable *node_vtable(uint32_t kind);
