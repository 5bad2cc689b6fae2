// Left spines of binary operator chains, collected without recursion.
#include "xpath/eval/operator_chain.h"

#include <cstring>

#include "core/memory/alloc.h"

// Gathers the operators of a chain by following first children down from the top node, with the
// test below ending the walk in one collector and a single operator code in the other.
bool xpath_is_chain_operator(const XPathAstNode *node) {
  if (node == nullptr || node->kind != XPATH_AST_OPERATOR || node->child_count != 2 || node->children[0] == nullptr ||
      node->children[1] == nullptr)
    return false;
  XPathOperatorKind code = ast_operator(node);
  return code <= XPATH_OP_UNION || code == XPATH_OP_RANGE || code == XPATH_OP_CONCAT ||
         (code >= XPATH_OP_IS && code <= XPATH_OP_EXCEPT);
}

XPathOperatorChain::~XPathOperatorChain() {
  if (nodes_ != inline_) qv::rt_free(nodes_);
}

// When the 17th node arrives, the 16 inline pointers are copied to a 32-slot heap block; if that
// allocation fails, the old array and count stay intact.
bool XPathOperatorChain::push(const XPathAstNode *node) {
  if (count_ == capacity_) {
    size_t grown = capacity_ * 2;
    auto *bigger = static_cast<const XPathAstNode **>(qv::rt_alloc(grown * sizeof(const XPathAstNode *)));
    if (bigger == nullptr) return false;
    std::memcpy(bigger, nodes_, count_ * sizeof *bigger);
    // The first array lies inside the object, so only a later one may be freed.
    if (nodes_ != inline_) qv::rt_free(nodes_);
    nodes_ = bigger;
    capacity_ = grown;
  }
  nodes_[count_++] = node;
  return true;
}

// For `1 + 2 - 3` this stores `-`, then `+`. A repeated call overwrites the earlier spine but
// keeps the grown capacity.
bool XPathOperatorChain::collect(const XPathAstNode *top) {
  count_ = 0;
  for (const XPathAstNode *node = top; xpath_is_chain_operator(node); node = node->children[0])
    if (!push(node)) return false;
  return true;
}

bool XPathOperatorChain::collect_of(const XPathAstNode *top, XPathOperatorKind code) {
  count_ = 0;
  for (const XPathAstNode *node = top; node != nullptr && node->kind == XPATH_AST_OPERATOR &&
                                       ast_operator(node) == code && node->child_count == 2 &&
                                       node->children[0] != nullptr && node->children[1] != nullptr;
       node = node->children[0])
    if (!push(node)) return false;
  return true;
}
