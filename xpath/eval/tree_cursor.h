// Inline steps of the evaluator's walks over the tree: siblings, parents and
// preorder through the compact links, without a call per node.
#pragma once

#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "xpath/front/ast.h"

inline QuorvelNode *walk_next_sibling(const QuorvelNode *node) { return node_next_sibling_inline(node); }

// Calls visit(element) for every element below `top`, in document order,
// stepping from element to element; stops with false as soon as a visit
// returns false. For walks that only elements can satisfy (name tests): in
// a tree unchanged since its parse (document_as_parsed), an element's
// child-element count is the parser's exact count and the walk does not
// look through the text of elements without element children; counts kept
// by editing are not relied on. Iterative: any depth.
template <typename Visit>
bool walk_element_descendants(QuorvelElement *top, Visit visit) {
  const bool counts_exact = document_as_parsed(quorvel_element_get_document(top));
  QuorvelElement *e = element_first_child_element(top);
  while (e != nullptr) {
    if (!visit(e)) return false;
    if (QuorvelElement *child = counts_exact && e->child_count == 0 ? nullptr : element_first_child_element(e)) {
      e = child;
      continue;
    }
    while (e != nullptr && e != top) {
      if (QuorvelElement *next = element_next_element(e)) {
        e = next;
        break;
      }
      e = element_parent(e);
    }
    if (e == top) break;
  }
  return true;
}

inline QuorvelNode *walk_parent(const QuorvelNode *node) {
  CompactLink *field = node_parent_field(const_cast<QuorvelNode *>(node));
  return field != nullptr ? static_cast<QuorvelNode *>(link_decode(node, field)) : nullptr;
}

// The node after `node` in document order within the subtree of `top` (top
// itself excluded); NULL at the end. Iterative: any depth.
inline QuorvelNode *walk_next_preorder(QuorvelNode *node, const QuorvelNode *top) {
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    QuorvelNode *child = element_first_child(reinterpret_cast<const QuorvelElement *>(node));
    if (child != nullptr) return child;
  }
  while (node != nullptr && node != top) {
    QuorvelNode *next = walk_next_sibling(node);
    if (next != nullptr) return next;
    node = walk_parent(node);
  }
  return nullptr;
}

// Turns away most nodes a name test rejects before the full test runs: a
// name test passes only elements whose local-name hash is the test's.
class NamePrefilter {
 public:
  explicit NamePrefilter(const XPathAstNode *test) {
    if (test == nullptr || test->kind != XPATH_AST_NAME_TEST) return;
    const char *local = test->second_text != nullptr ? test->second_text : test->text;
    if (local == nullptr) return;
    active_ = true;
    hash_ = element_name_hash(local, std::strlen(local));
  }
  // Whether only elements can pass.
  bool active() const { return active_; }
  bool may_pass(const QuorvelNode *node) const {
    return !active_ || (node->kind == QUORVEL_NODE_ELEMENT &&
                        reinterpret_cast<const QuorvelElement *>(node)->name_hash == hash_);
  }

 private:
  bool active_ = false;
  uint16_t hash_ = 0;
};
