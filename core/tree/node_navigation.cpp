// Generic navigation over nodes of any kind and the leaf content getters.
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/leaf.h"
#include "core/records/node.h"

namespace {

template <typename Record>
Record *as(QuorvelNode *node, uint32_t kind) {
  // The kind is checked before the cast, so a null node or one of another kind gives null and the
  // getters below need no checks of their own.
  return node && node->kind == kind ? reinterpret_cast<Record *>(node) : nullptr;
}

}  // namespace

extern "C" {

int quorvel_node_get_type(QuorvelNode *node) { return node ? static_cast<int>(node->kind) : 0; }

QuorvelNode *quorvel_node_first_child(QuorvelNode *node) {
  if (!node) return nullptr;
  if (node->kind != QUORVEL_NODE_ELEMENT && node->kind != QUORVEL_NODE_DOCUMENT) return nullptr;
  return quorvel_node_first_child_internal(node);
}

QuorvelNode *quorvel_node_last_child(QuorvelNode *node) {
  if (!node || node->kind != QUORVEL_NODE_ELEMENT) return nullptr;
  QuorvelNode *last = nullptr;
  // Follows the sibling links to the end, so the cost grows with the number of children.
  for (QuorvelNode *c = quorvel_node_first_child_internal(node); c; c = quorvel_node_get_next_sibling(c)) last = c;
  return last;
}

QuorvelNode *quorvel_node_next_sibling(QuorvelNode *node) { return quorvel_node_get_next_sibling(node); }

// Finds the sibling by walking the parent's children from the first, so stepping backwards through
// a long list costs quadratic time. A first child and a node without parent both give null.
QuorvelNode *quorvel_node_previous_sibling(QuorvelNode *node) {
  QuorvelNode *parent = node_get_parent(node);
  if (!parent) return nullptr;
  QuorvelNode *previous = nullptr;
  for (QuorvelNode *c = quorvel_node_first_child_internal(parent); c; c = quorvel_node_get_next_sibling(c)) {
    if (c == node) return previous;
    previous = c;
  }
  // Reached only when the parent's child list does not contain the node.
  return nullptr;
}

QuorvelNode *quorvel_node_parent(QuorvelNode *node) { return node_get_parent(node); }

// Counts child elements, not all children: splice_unlink_toward lowers child_count only when an
// element leaves. An element holding one text and one element gives 1, though walking its children
// meets two nodes.
int quorvel_node_child_count(QuorvelNode *node) {
  QuorvelElement *e = as<QuorvelElement>(node, QUORVEL_NODE_ELEMENT);
  return e ? static_cast<int>(e->child_count) : 0;
}

QuorvelElement *quorvel_node_as_element(QuorvelNode *node) { return as<QuorvelElement>(node, QUORVEL_NODE_ELEMENT); }

// The node is the header embedded in the element, so both pointers refer to the same record and
// nothing is allocated.
QuorvelNode *quorvel_element_as_node(QuorvelElement *element) { return element ? &element->header : nullptr; }

// Text content goes through quorvel_text_get_content, while CDATA content is read straight from
// its record; other kinds give null.
const char *quorvel_text_node_get_content(QuorvelNode *node) {
  if (auto *text = as<QuorvelTextRecord>(node, QUORVEL_NODE_TEXT)) return quorvel_text_get_content(text);
  if (auto *cdata = as<QuorvelCdataRecord>(node, QUORVEL_NODE_CDATA)) return cdata->content;
  return nullptr;
}

const char *quorvel_comment_node_get_content(QuorvelNode *node) {
  auto *comment = as<QuorvelCommentRecord>(node, QUORVEL_NODE_COMMENT);
  return comment ? comment->content : nullptr;
}

const char *quorvel_cdata_node_get_content(QuorvelNode *node) {
  auto *cdata = as<QuorvelCdataRecord>(node, QUORVEL_NODE_CDATA);
  return cdata ? cdata->content : nullptr;
}

const char *quorvel_pi_node_get_target(QuorvelNode *node) {
  auto *pi = as<QuorvelPiRecord>(node, QUORVEL_NODE_PI);
  return pi ? pi->target : nullptr;
}

const char *quorvel_pi_node_get_data(QuorvelNode *node) {
  auto *pi = as<QuorvelPiRecord>(node, QUORVEL_NODE_PI);
  // Empty data is reported as null, so callers cannot tell it from absent data.
  return pi && pi->data && pi->data[0] ? pi->data : nullptr;
}

// Orders nodes by memory address, which says nothing about their order in the document. A result
// of 0 means the same node or a null argument.
int quorvel_node_compare(QuorvelNode *a, QuorvelNode *b) {
  if (!a || !b || a == b) return 0;
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? -1 : 1;
}

}  // extern "C"
