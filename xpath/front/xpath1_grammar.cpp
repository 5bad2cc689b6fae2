// The XPath 1.0 grammar test of a syntax tree.
#include "xpath/front/xpath1_grammar.h"

#include <string_view>

#include "core/memory/growable_array.h"

namespace {

bool xpath1_operator(const XPathAstNode *node) {
  // Tested before the operator code, because the switch accepts codes such as XPATH_OP_EQ without
  // regard to this flag.
  if (node->value_comparison) return false;  // eq, ne, lt, le, gt, ge
  switch (ast_operator(node)) {
    case XPATH_OP_OR:
    case XPATH_OP_AND:
    case XPATH_OP_EQ:
    case XPATH_OP_NE:
    case XPATH_OP_LT:
    case XPATH_OP_LE:
    case XPATH_OP_GT:
    case XPATH_OP_GE:
    case XPATH_OP_PLUS:
    case XPATH_OP_MINUS:
    case XPATH_OP_MULTIPLY:
    case XPATH_OP_DIV:
    case XPATH_OP_MOD:
    case XPATH_OP_UNION:
    case XPATH_OP_NEGATE:
      return true;
    default:
      return false;
  }
}

bool xpath1_node_type(const char *text) {
  // A string_view must not be built from a null pointer, so a test without text is turned away
  // first.
  if (text == nullptr) return false;
  const std::string_view type(text);
  return type == "node" || type == "text" || type == "comment" || type == "processing-instruction";
}

// A number literal with an exponent is an xs:double literal of XPath 2.0.
bool xpath1_number(const XPathAstNode *node) {
  // Any text other than "xs:double", or none, leaves the literal within the grammar.
  return node->text == nullptr || std::string_view(node->text) != "xs:double";
}

// Judges the node alone; its children are left to the walk in xpath_tree_in_xpath1_grammar. A kind
// not listed here counts as outside the grammar.
bool xpath1_node(const XPathAstNode *node) {
  switch (node->kind) {
    case XPATH_AST_PATH:
    case XPATH_AST_ABSOLUTE_PATH:
    case XPATH_AST_RELATIVE_PATH:
    case XPATH_AST_STEP:
    case XPATH_AST_FILTER:
    case XPATH_AST_FUNCTION_CALL:
    case XPATH_AST_STRING:
    case XPATH_AST_VARIABLE:
    case XPATH_AST_NAME_TEST:
    case XPATH_AST_WILDCARD:
      return true;
    case XPATH_AST_NUMBER:
      return xpath1_number(node);
    case XPATH_AST_NODE_TYPE_TEST:
      return xpath1_node_type(node->text);
    case XPATH_AST_OPERATOR:
      return xpath1_operator(node);
    default:
      return false;
  }
}

}  // namespace

bool xpath_tree_in_xpath1_grammar(const XPathAstNode *tree) {
  if (tree == nullptr) return false;
  // Nodes still to be judged, taken last in, first out. The order cannot change a completed walk's
  // answer, since every node must pass. For `1 + 2e0` the operator passes, then the right operand,
  // marked "xs:double", is popped first and ends the walk.
  qv::GrowableArray<const XPathAstNode *, 32> pending;
  if (!pending.push(tree)) return false;
  while (!pending.empty()) {
    const XPathAstNode *node = pending.back();
    pending.pop();
    if (!xpath1_node(node)) return false;
    // Null children are skipped, so xpath1_node never receives one.
    for (uint64_t i = 0; i < node->child_count; ++i)
      if (node->children[i] != nullptr && !pending.push(node->children[i])) return false;
  }
  return true;
}
