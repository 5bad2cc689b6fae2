// The predicate shapes a join table answers: `relative = independent` in
// either order, where the relative side is a path of plain steps from the
// candidate and the other side cannot see the candidate, its position or
// the size of the candidate set.
#include "xpath/index/join_shape.h"

#include <cstring>

namespace {

// A step with its node test and no predicate: its nodes depend on the
// context node alone (a predicate could read a variable whose value changes
// from one evaluation to the next).
bool plain_step(const XPathAstNode *node) {
  return node != nullptr && node->kind == XPATH_AST_STEP && node->child_count == 1 && node->children[0] != nullptr;
}

bool relative_to_candidate(const XPathAstNode *node) {
  if (plain_step(node)) return true;
  if (node == nullptr || node->kind != XPATH_AST_RELATIVE_PATH || node->child_count == 0) return false;
  for (uint64_t i = 0; i < node->child_count; ++i)
    if (!plain_step(node->children[i])) return false;
  return true;
}

// A variable, or `current()` (the node the running XSLT instruction is
// at, whatever node a predicate inside its expression looks at).
bool fixed_head(const XPathAstNode *node) {
  if (node == nullptr || node->text == nullptr) return false;
  if (node->kind == XPATH_AST_VARIABLE) return true;
  return node->kind == XPATH_AST_FUNCTION_CALL && node->child_count == 0 && std::strcmp(node->text, "current") == 0;
}

// A literal string, a variable, `current()`, a path from the root or a
// path from a variable or `current()`: whatever the steps after the head
// read, they read from the head's nodes, never from the predicate's
// context.
bool independent_of_candidate(const XPathAstNode *node) {
  if (node == nullptr) return false;
  switch (node->kind) {
    case XPATH_AST_STRING: return node->text != nullptr;
    case XPATH_AST_VARIABLE:
    case XPATH_AST_FUNCTION_CALL: return fixed_head(node);
    case XPATH_AST_ABSOLUTE_PATH: return true;
    case XPATH_AST_PATH: return node->child_count > 0 && fixed_head(node->children[0]);
    default: return false;
  }
}

}  // namespace

bool xpath_join_shape(const XPathAstNode *predicate, JoinShape *shape) {
  if (predicate == nullptr || predicate->kind != XPATH_AST_OPERATOR || ast_operator(predicate) != XPATH_OP_EQ ||
      predicate->child_count != 2)
    return false;
  const XPathAstNode *left = predicate->children[0];
  const XPathAstNode *right = predicate->children[1];
  if (relative_to_candidate(left) && independent_of_candidate(right)) {
    *shape = {left, right};
    return true;
  }
  if (relative_to_candidate(right) && independent_of_candidate(left)) {
    *shape = {right, left};
    return true;
  }
  return false;
}
