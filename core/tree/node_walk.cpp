// The generic walkers: traverse, visit and freeze. All are iterative over
// parent and sibling links, so trees of any depth are walked without a
// stack.
#include "core/records/compact_link.h"
#include "core/records/node.h"
#include "core/tree/tree_walk.h"

namespace {

bool has_children(const QuorvelNode *node) {
  return node->kind == QUORVEL_NODE_ELEMENT || node->kind == QUORVEL_NODE_DOCUMENT;
}

// Walks `first`, its subtree and (with `with_siblings`) its following
// siblings and their subtrees. `enter` runs in pre-order with the depth;
// `leave` runs in post-order. Either returning false stops the walk.
template <typename Enter, typename Leave>
void walk(QuorvelNode *first, bool with_siblings, Enter enter, Leave leave) {
  QuorvelNode *level0 = first;
  QuorvelNode *current = first;
  int depth = 0;
  for (;;) {
    if (!enter(current, depth)) return;
    QuorvelNode *child = has_children(current) ? quorvel_node_first_child_internal(current) : nullptr;
    if (child) {
      current = child;
      ++depth;
      continue;
    }
    for (;;) {
      if (!leave(current, depth)) return;
      if (depth > 0 || with_siblings) {
        QuorvelNode *next = quorvel_node_get_next_sibling(current);
        if (next) {
          current = next;
          if (depth == 0) level0 = next;
          break;
        }
      }
      if (depth == 0) return;
      --depth;
      current = depth == 0 ? level0 : node_get_parent(current);
      if (!current) return;
    }
  }
}

void visit_impl(QuorvelNode *node, QuorvelVisitCallback fn, void *ud, bool entering_only) {
  if (!node || !fn) return;
  bool with_siblings = false;
  if (node->kind == QUORVEL_NODE_DOCUMENT) {
    // The document node is not reported; its top-level nodes are, at depth 0.
    node = quorvel_node_first_child_internal(node);
    if (!node) return;
    with_siblings = true;
  }
  walk(
      node, with_siblings,
      [&](QuorvelNode *n, int depth) {
        fn(ud, n, 1, depth);
        return true;
      },
      [&](QuorvelNode *n, int depth) {
        if (!entering_only && n->kind == QUORVEL_NODE_ELEMENT) fn(ud, n, 0, depth);
        return true;
      });
}

}  // namespace

void quorvel_node_freeze(QuorvelNode *node) {
  if (!node) return;
  node->flags |= kNodeFlagFrozen;
  if (node->kind != QUORVEL_NODE_ELEMENT) return;
  for (QuorvelNode *n = tree_next_preorder(node, node); n; n = tree_next_preorder(n, node))
    if (n->kind == QUORVEL_NODE_ELEMENT) n->flags |= kNodeFlagFrozen;
}

extern "C" {

int quorvel_node_traverse(QuorvelNode *node, int mode, QuorvelTraverseCallback fn, void *ud) {
  if (!node || !fn || mode < 0 || mode > 1) return -1;
  int count = 0;
  auto call = [&](QuorvelNode *n) {
    if (fn(n, ud) != 0) return false;
    ++count;
    return true;
  };
  walk(
      node, true, [&](QuorvelNode *n, int) { return mode == 0 ? call(n) : true; },
      [&](QuorvelNode *n, int) { return mode == 1 ? call(n) : true; });
  return count;
}

void quorvel_node_visit(QuorvelNode *node, QuorvelVisitCallback fn, void *ud) { visit_impl(node, fn, ud, false); }

void quorvel_node_visit_entering(QuorvelNode *node, QuorvelVisitCallback fn, void *ud) {
  visit_impl(node, fn, ud, true);
}

}  // extern "C"
