// The copies whose nodes keep the accumulator values of the originals.
#include "xslt/run/accumulator_copies.h"

#include "core/memory/alloc.h"
#include "core/records/node.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xslt/model/engine.h"

namespace {

bool copied_tree_root(const QuorvelNode *node) {
  return node != nullptr && !xpath_item_is_marker(const_cast<QuorvelNode *>(node)) &&
         node->kind != QUORVEL_NODE_ITEM && node->kind != QUORVEL_NODE_ATTRIBUTE &&
         node->kind != QUORVEL_NODE_NAMESPACE;
}

// The number of the array's items that are copied as trees.
size_t tree_count(const XPathNodeArray *nodes) {
  size_t count = 0;
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count; ++i) count += copied_tree_root(nodes->items[i]) ? 1 : 0;
  return count;
}

// The place of the next item from `at` on that is copied as a tree.
uint64_t next_tree(const XPathNodeArray *nodes, uint64_t at) {
  while (at < nodes->count && !copied_tree_root(nodes->items[at])) ++at;
  return at;
}

// The node of the original at the place `node` has in the copy, found by
// walking both trees in document order side by side; NULL when their
// shapes part.
QuorvelNode *matching_node(QuorvelNode *copy_root, QuorvelNode *original_root, QuorvelNode *node) {
  QuorvelNode *c = copy_root, *o = original_root;
  while (c != node) {
    if (c->kind != o->kind) return nullptr;
    if (QuorvelNode *child = quorvel_node_first_child(c)) {
      o = quorvel_node_first_child(o);
      c = child;
    } else {
      while (c != copy_root && quorvel_node_next_sibling(c) == nullptr) {
        c = quorvel_node_parent(c);
        o = quorvel_node_parent(o);
      }
      if (c == copy_root) return nullptr;
      c = quorvel_node_next_sibling(c);
      o = quorvel_node_next_sibling(o);
    }
    if (c == nullptr || o == nullptr) return nullptr;
  }
  return c->kind == o->kind ? o : nullptr;
}

}  // namespace

bool xslt_acc_copies_note(XsltTransformState *state, const XPathNodeArray *items, const XPathNodeArray *copies) {
  if (items == nullptr || copies == nullptr || tree_count(items) != tree_count(copies)) return true;
  for (uint64_t i = next_tree(items, 0), c = next_tree(copies, 0); i < items->count && c < copies->count;
       i = next_tree(items, i + 1), c = next_tree(copies, c + 1)) {
    QuorvelNode *original = items->items[i], *copy = copies->items[c];
    if (original->kind == copy->kind && !xslt_acc_copy_note(state, original, copy)) return false;
  }
  return true;
}

bool xslt_acc_copy_note(XsltTransformState *state, QuorvelNode *original, QuorvelNode *copy) {
  auto *record = static_cast<XsltAccumulatorCopy *>(qv::rt_calloc(1, sizeof(XsltAccumulatorCopy)));
  if (record == nullptr) {
    xslt_fail(state, "out of memory while copying");
    return false;
  }
  // An original that is a copy itself hands on its own original.
  record->original = xslt_acc_copy_original(state, original);
  record->copy = copy;
  record->next = state->accumulator_copies;
  state->accumulator_copies = record;
  // The copy's tree stays for the run: a record never outlives its node.
  xslt_fragments_escape(state);
  return true;
}

QuorvelNode *xslt_acc_copy_original(const XsltTransformState *state, QuorvelNode *node) {
  if (state->accumulator_copies == nullptr || node == nullptr) return node;
  for (QuorvelNode *above = node; above != nullptr; above = quorvel_node_parent(above)) {
    for (const XsltAccumulatorCopy *record = state->accumulator_copies; record != nullptr; record = record->next) {
      if (record->copy != above) continue;
      QuorvelNode *original = matching_node(above, record->original, node);
      return original != nullptr ? original : node;
    }
  }
  return node;
}

void xslt_acc_copies_free(XsltTransformState *state) {
  for (XsltAccumulatorCopy *record = state->accumulator_copies; record != nullptr;) {
    XsltAccumulatorCopy *next = record->next;
    qv::rt_free(record);
    record = next;
  }
  state->accumulator_copies = nullptr;
}
