// Fusion of `//name` step pairs; see step_fusion.h.
#include "xpath/index/step_fusion.h"

#include <cstring>

#include "core/memory/alloc.h"

namespace {

// The name is compared as written once a leading "fn:" is dropped, so "fn:last" and "last" both
// match while any other prefix does not.
bool is_position_call(const XPathAstNode *node) {
  if (node->kind != XPATH_AST_FUNCTION_CALL || node->text == nullptr) return false;
  const char *name = node->text;
  if (std::strncmp(name, "fn:", 3) == 0) name += 3;
  return std::strcmp(name, "position") == 0 || std::strcmp(name, "last") == 0;
}

// True when the expression does not depend on the context position or
// size. The tree is walked with a list of nodes still to see, so neither
// its depth nor a long operator chain recurses; a list that cannot grow
// judges the expression dependent.
bool position_free(const XPathAstNode *root) {
  // Up to 32 pending nodes sit on the stack, so an ordinary predicate is judged without an
  // allocation.
  constexpr size_t kInline = 32;
  const XPathAstNode *inline_pending[kInline];
  const XPathAstNode **pending = inline_pending;
  size_t count = 0, capacity = kInline;
  bool free_of_position = true;
  pending[count++] = root;
  while (free_of_position && count > 0) {
    const XPathAstNode *node = pending[--count];
    if (node == nullptr) continue;
    // Calls inside nested predicates count too, although they read an inner position: the answer
    // may be needlessly false, which only costs the fusion.
    if (is_position_call(node)) {
      free_of_position = false;
      break;
    }
    // Room for all children is made before any is pushed. With 30 pending and 5 children, 35
    // exceeds 32, so the list doubles to 64.
    if (count + node->child_count > capacity) {
      size_t grown = capacity;
      while (count + node->child_count > grown) grown *= 2;
      auto *bigger = static_cast<const XPathAstNode **>(qv::rt_alloc(grown * sizeof(const XPathAstNode *)));
      if (bigger == nullptr) {
        free_of_position = false;
        break;
      }
      std::memcpy(bigger, pending, count * sizeof *bigger);
      if (pending != inline_pending) qv::rt_free(pending);
      pending = bigger;
      capacity = grown;
    }
    for (uint64_t i = 0; i < node->child_count; ++i) pending[count++] = node->children[i];
  }
  if (pending != inline_pending) qv::rt_free(pending);
  return free_of_position;
}

}  // namespace

bool predicate_is_positionless(const XPathAstNode *predicate) {
  if (predicate == nullptr || predicate->kind != XPATH_AST_OPERATOR) return false;
  XPathOperatorKind code = ast_operator(predicate);
  // This relies on the order of the enumeration: the operators up to XPATH_OP_GE are taken as
  // giving booleans. A numeric result, as in [1 + 1], would be compared with the position and must
  // not pass.
  if (code > XPATH_OP_GE) return false;
  return position_free(predicate);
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
  // A single child means the step has its test and no predicates; a predicate here would filter
  // the parents, which the fused step could not express.
  if (first->child_count != 1 || !is_any_node_test(first->children[0])) return false;
  if (xpath_axis_from_name(first->text) != XPATH_AXIS_DESCENDANT_OR_SELF ||
      first->children[0]->axis != XPATH_AXIS_CHILD)
    return false;
  if (second->child_count == 0 || second->children[0] == nullptr || second->children[0]->axis != XPATH_AXIS_CHILD)
    return false;
  if (second->text != nullptr && std::strcmp(second->text, "child") != 0) return false;
  // Child 0 is the test, the rest are predicates. A positional one blocks fusion: //a[1] takes the
  // first a of each parent, descendant::a[1] just the first of them all.
  for (uint64_t i = 1; i < second->child_count; ++i)
    if (!predicate_is_positionless(second->children[i])) return false;
  *fused = *second;
  // The text now points at a literal, so it must be neither written to nor freed. The shared
  // children, the test among them, stay unchanged.
  fused->text = const_cast<char *>("descendant");
  fused->axis = XPATH_AXIS_DESCENDANT;
  return true;
}
