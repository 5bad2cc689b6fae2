// Nodes the parser builds from parts, and the comma-separated member lists
// of calls, arrays and constructors.
#include "core/memory/alloc.h"
#include "xpath/front/parser_internal.h"

// Builds syntax tree nodes from finished parts and reads comma-separated members into an existing
// node. Child nodes passed in are taken over: on failure they are freed along with the half-built
// parent, so a null or false result leaves the caller nothing to release.
XPathAstNode *make_named(uint32_t kind, const char *text, size_t length) {
  XPathAstNode *node = ast_node_new(kind);
  if (!node) return nullptr;
  node->text = name_copy(text, length);
  if (!node->text) {
    ast_node_free(node);
    return nullptr;
  }
  return node;
}

XPathAstNode *make_binary(XPathOperatorKind code, XPathAstNode *left, XPathAstNode *right) {
  XPathAstNode *node = ast_operator_new(code);
  if (!node) {
    ast_node_free(left);
    ast_node_free(right);
    return nullptr;
  }
  bool stored = ast_node_append(node, left);
  // A failed append has already disposed of `left`, so only the still unattached `right` is freed
  // here.
  if (!stored) ast_node_free(right);
  if (!stored || !ast_node_append(node, right)) {
    ast_node_free(node);
    return nullptr;
  }
  return node;
}

XPathAstNode *make_step(const char *axis_name, XPathAxis axis, XPathAstNode *test) {
  // Passing null through lets a caller nest the building of the test without checking it.
  if (!test) return nullptr;
  XPathAstNode *step = make_named(XPATH_AST_STEP, axis_name, std::char_traits<char>::length(axis_name));
  if (!step) {
    ast_node_free(test);
    return nullptr;
  }
  step->axis = axis;
  if (!ast_node_append(step, test)) {
    ast_node_free(step);
    return nullptr;
  }
  return step;
}

XPathAstNode *make_node_type_test(const char *type) {
  return make_named(XPATH_AST_NODE_TYPE_TEST, type, std::char_traits<char>::length(type));
}

XPathAstNode *make_descendant_or_self_step() {
  return make_step("descendant-or-self", XPATH_AXIS_DESCENDANT_OR_SELF, make_node_type_test("node"));
}

// The opening token must already be consumed; on false, `node` is gone and must not be touched.
bool parse_member_list(XPathParseState *state, XPathAstNode *node, uint32_t closing, const char *message) {
  if (kind_at(state) == closing) {
    advance_token(state);
    return true;
  }
  for (;;) {
    // A failed parse yields null, which the append refuses, so one check covers both. After a
    // comma `closing` is not tested, so another member must follow.
    if (!ast_node_append(node, parse_expr(state))) {
      ast_node_free(node);
      return false;
    }
    if (kind_at(state) != XPATH_TOKEN_COMMA) break;
    advance_token(state);
  }
  if (consume_token(state, closing, message)) return true;
  ast_node_free(node);
  return false;
}
