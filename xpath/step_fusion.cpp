// Fusion of `//name` step pairs; see step_fusion.h.
#include "xpath/step_fusion.h"

#include <cstring>

namespace {

// Decides whether a `descendant-or-self::node()` step and the child step after it can become a
// single descendant step, and writes that step. fuse_descendant_steps checks the form of both
// steps and asks predicate_is_positionless about every predicate of the second, since merging
// changes what positions count. This constant bounds the recursion of that check.
constexpr int kMaxInspectDepth = 32;

bool is_position_call(const XPathAstNode *node) {
  if (node->kind != XPATH_AST_FUNCTION_CALL || node->text == nullptr) return false;
  const char *name = node->text;
  if (std::strncmp(name, "fn:", 3) == 0) name += 3;
  return std::strcmp(name, "position") == 0 || std::strcmp(name, "last") == 0;
}

// True when the expression does not depend on the context position or
// size. Deep expressions are simply judged dependent.
bool position_free(const XPathAstNode *node, int depth) {
  if (node == nullptr) return true;
  if (depth > kMaxInspectDepth || is_position_call(node)) return false;
  for (uint64_t i = 0; i < node->child_count; ++i)
    if (!position_free(node->children[i], depth + 1)) return false;
  return true;
}

}  // namespace

bool predicate_is_positionless(const XPathAstNode *predicate) {
  if (predicate == nullptr || predicate->kind != XPATH_AST_OPERATOR) return false;
  XPathOperatorKind code = ast_operator(predicate);
  // This relies on the enum order. A predicate with a numeric value is a position test, so no
  // arithmetic operator may be placed at or before XPATH_OP_GE.
  if (code > XPATH_OP_GE) return false;
  return position_free(predicate, 0);
}

namespace {

bool is_any_node_test(const XPathAstNode *test) {
  return test != nullptr && test->kind == XPATH_AST_NODE_TYPE_TEST && test->text != nullptr &&
         std::strcmp(test->text, "node") == 0;
}

}  // namespace

bool fuse_descendant_steps(const XPathAstNode *first, const XPathAstNode *second, XPathAstNode *fused) {
  if (first == nullptr || second == nullptr || first->kind != XPATH_AST_STEP || second->kind != XPATH_AST_STEP)
    return false;
  // A second child would be a predicate on the first step, which the fused step could not express.
  if (first->child_count != 1 || !is_any_node_test(first->children[0])) return false;
  if (xpath_axis_from_name(first->text) != XPATH_AXIS_DESCENDANT_OR_SELF ||
      first->children[0]->axis != XPATH_AXIS_CHILD)
    return false;
  if (second->child_count == 0 || second->children[0] == nullptr || second->children[0]->axis != XPATH_AXIS_CHILD)
    return false;
  if (second->text != nullptr && std::strcmp(second->text, "child") != 0) return false;
  // `//a[1]` selects the first a under each parent, while `descendant::a[1]` selects just one, so
  // positional predicates prevent fusion.
  for (uint64_t i = 1; i < second->child_count; ++i)
    if (!predicate_is_positionless(second->children[i])) return false;
  *fused = *second;
  // The copy is shallow and this text is a literal, so fused must not be freed as a tree of its
  // own.
  fused->text = const_cast<char *>("descendant");
  fused->axis = XPATH_AXIS_DESCENDANT;
  return true;
}
