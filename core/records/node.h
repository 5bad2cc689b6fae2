// Generic node helpers: parent and sibling links by kind, owning document,
// freezing and the node vtables through which the serializer writes
// non-element children.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/compact_link.h"
#include "core/records/node_records.h"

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

// Byte offsets of the parent and next-sibling links in the record of each
// kind that can be a child (0 for the other kinds), so that finding a link
// is one table read instead of a switch.
struct NodeLinkOffsets {
  uint8_t parent;
  uint8_t next;
};
inline constexpr uint8_t kNodeLinkKinds = 11;
inline constexpr NodeLinkOffsets kNodeLinkOffsets[kNodeLinkKinds] = {
    {offsetof(QuorvelElement, parent), offsetof(QuorvelElement, next_sibling)},
    {offsetof(QuorvelTextRecord, parent), offsetof(QuorvelTextRecord, next_sibling)},
    {offsetof(QuorvelCommentRecord, parent), offsetof(QuorvelCommentRecord, next_sibling)},
    {offsetof(QuorvelCdataRecord, parent), offsetof(QuorvelCdataRecord, next_sibling)},
    {offsetof(QuorvelPiRecord, parent), offsetof(QuorvelPiRecord, next_sibling)},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {offsetof(QuorvelEntityRefRecord, parent), offsetof(QuorvelEntityRefRecord, next_sibling)},
};

// The link at `offset` in the node's record; NULL for offset 0.
inline CompactLink *node_link_at(QuorvelNode *node, uint8_t offset) {
  return offset ? reinterpret_cast<CompactLink *>(reinterpret_cast<char *>(node) + offset) : nullptr;
}

// Address of the parent link of a node of kind 0-4 or 10; NULL for kinds
// without one.
inline CompactLink *node_parent_field(QuorvelNode *node) {
  if (!node || node->kind >= kNodeLinkKinds) return nullptr;
  return node_link_at(node, kNodeLinkOffsets[node->kind].parent);
}

// Address of the next-sibling link; NULL for kinds without one.
inline CompactLink *node_next_field(QuorvelNode *node) {
  if (!node || node->kind >= kNodeLinkKinds) return nullptr;
  return node_link_at(node, kNodeLinkOffsets[node->kind].next);
}
// The next sibling of any kind, decoded in place (the exported
// quorvel_node_get_next_sibling is this, out of line).
inline QuorvelNode *node_next_sibling_inline(const QuorvelNode *node) {
  CompactLink *field = node_next_field(const_cast<QuorvelNode *>(node));
  return field != nullptr ? static_cast<QuorvelNode *>(link_decode(node, field)) : nullptr;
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
