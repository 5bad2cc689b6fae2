// Iterative document-order walks over a subtree using parent and sibling
// links only, so trees of any depth are walked in constant memory.
#pragma once

#include "core/records/compact_link.h"
#include "core/records/node.h"

// The node after `node` in document order within the subtree of `top`
// (top excluded from the siblings); NULL at the end of the subtree.
inline QuorvelNode *tree_next_preorder(QuorvelNode *node, const QuorvelNode *top) {
  if (node->kind == QUORVEL_NODE_ELEMENT || node->kind == QUORVEL_NODE_DOCUMENT) {
    QuorvelNode *child = quorvel_node_first_child_internal(node);
    if (child) return child;
  }
  while (node && node != top) {
    QuorvelNode *next = quorvel_node_get_next_sibling(node);
    if (next) return next;
    node = node_get_parent(node);
  }
  return nullptr;
}

// Same walk without descending into the children of `node`.
inline QuorvelNode *tree_next_skip_children(QuorvelNode *node, const QuorvelNode *top) {
  while (node && node != top) {
    QuorvelNode *next = quorvel_node_get_next_sibling(node);
    if (next) return next;
    node = node_get_parent(node);
  }
  return nullptr;
}
