// Syntax-tree nodes: creation, children and release.
#include "xpath/front/ast.h"

#include <cstring>

#include "core/memory/alloc.h"

// Builds nodes from zeroed memory, grows their child arrays on demand and releases whole trees
// with a work list instead of recursion. Append takes over the child whether or not it succeeds,
// so a caller must not touch the child after a false result. Both creators return null on failure
// and append accepts null on either side, so creation and append can be nested and only the result
// checked.
XPathAstNode *ast_node_new(uint32_t kind) {
  auto *node = static_cast<XPathAstNode *>(qv::rt_calloc(1, sizeof(XPathAstNode)));
  if (!node) return nullptr;
  node->kind = kind;
  // Needed because zeroed memory would read as axis 0, the ancestor axis.
  node->axis = XPATH_AXIS_CHILD;
  return node;
}

XPathAstNode *ast_operator_new(XPathOperatorKind code) {
  XPathAstNode *node = ast_node_new(XPATH_AST_OPERATOR);
  if (node) node->number = static_cast<double>(code);
  return node;
}

bool ast_node_append(XPathAstNode *node, XPathAstNode *child) {
  if (!child) return false;
  if (!node) {
    ast_node_free(child);
    return false;
  }
  if (node->child_count == node->child_capacity) {
    // Capacity runs 0, 4, 8, 16, so the fifth child triggers the second growth.
    uint64_t capacity = node->child_capacity ? node->child_capacity * 2 : 4;
    auto *grown = static_cast<XPathAstNode **>(
        qv::rt_realloc(node->children, static_cast<size_t>(capacity) * sizeof(XPathAstNode *)));
    if (!grown) {
      ast_node_free(child);
      return false;
    }
    // Assigned only after the null check, so a failed growth never overwrites the pointer to the
    // existing children.
    node->children = grown;
    node->child_capacity = capacity;
  }
  node->children[node->child_count++] = child;
  return true;
}

void ast_node_add_child(XPathAstNode *node, XPathAstNode *child) { ast_node_append(node, child); }

namespace {

// Frees the node's strings and threads it onto the pending list through its
// text field, which is free to carry the link once the strings are gone.
void push_pending(XPathAstNode *&pending, XPathAstNode *node) {
  qv::rt_free(node->text);
  qv::rt_free(node->prefix);
  qv::rt_free(node->second_text);
  node->prefix = nullptr;
  node->second_text = nullptr;
  node->text = reinterpret_cast<char *>(pending);
  pending = node;
}

}  // namespace

void ast_node_free(XPathAstNode *node) {
  if (!node) return;
  XPathAstNode *pending = nullptr;
  push_pending(pending, node);
  while (pending) {
    XPathAstNode *current = pending;
    // Read the link before the children are pushed, since each push makes a new list head in front
    // of it, and before current is freed.
    pending = reinterpret_cast<XPathAstNode *>(current->text);
    for (uint64_t i = 0; i < current->child_count; ++i)
      if (current->children[i]) push_pending(pending, current->children[i]);
    qv::rt_free(current->children);
    qv::rt_free(current);
  }
}
