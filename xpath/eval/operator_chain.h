// Chains of left-associative binary operators (`a or b or c`, `1 + 2 - 3`,
// `$a | $b | $c`): the parser builds them as a left spine of operator nodes,
// and every walker runs the spine as a loop so that the length of a chain
// is never depth of recursion.
#pragma once

#include <cstddef>

#include "xpath/front/ast.h"

// Whether the node is a two-operand operator of a left-associative family:
// logic, comparisons, arithmetic, `|`, `||`, `intersect`, `except`, `is`,
// `<<`, `>>` and `to`.
bool xpath_is_chain_operator(const XPathAstNode *node);

// The left spine of a chain, top first: nodes[count - 1] is the lowest
// operator and its first child the chain's first operand. A node that is
// not a chain operator gives an empty spine.
class XPathOperatorChain {
 public:
  XPathOperatorChain() = default;
  ~XPathOperatorChain();
  XPathOperatorChain(const XPathOperatorChain &) = delete;
  XPathOperatorChain &operator=(const XPathOperatorChain &) = delete;

  // Collects the spine under `top`; false when memory runs out.
  bool collect(const XPathAstNode *top);
  // Collects the spine of one operator only (`a ! b ! c`); false when memory
  // runs out.
  bool collect_of(const XPathAstNode *top, XPathOperatorKind code);
  size_t count() const { return count_; }
  const XPathAstNode *at(size_t i) const { return nodes_[i]; }
  // The first operand (NULL for an empty spine).
  const XPathAstNode *first_operand() const { return count_ ? nodes_[count_ - 1]->children[0] : nullptr; }

 private:
  bool push(const XPathAstNode *node);

  static constexpr size_t kInline = 16;
  const XPathAstNode *inline_[kInline] = {};
  const XPathAstNode **nodes_ = inline_;
  size_t count_ = 0;
  size_t capacity_ = kInline;
};
