// Computed node constructors and try/catch.
#include "core/memory/alloc.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"

namespace {

// Turns computed text, comment, processing-instruction, element and attribute constructors and
// try/catch into operator nodes with their content as children. Text, comment and
// processing-instruction content goes through parse_single_content; elements and attributes read
// the list straight into the node, and constructor_content_as_one folds several members into one
// sequence. parse_node_constructor relies on its caller to have recognised the form, as it skips
// names and braces untested. A failure gives NULL with the partial tree freed.
constexpr uint64_t kMaxConstructorName = 127;

// `{ content }` holding one expression, or an empty sequence for `{}`. The
// current token is the '{'. A comma list is one sequence.
bool parse_single_content(XPathParseState *state, XPathAstNode *node) {
  advance_token(state);
  if (kind_at(state) == XPATH_TOKEN_RBRACE) {
    advance_token(state);
    return ast_node_append(node, ast_operator_new(XPATH_OP_SEQUENCE));
  }
  // parse_member_list frees the node on failure; the caller frees it too.
  XPathAstNode *members = ast_operator_new(XPATH_OP_SEQUENCE);
  if (!members || !parse_member_list(state, members, XPATH_TOKEN_RBRACE, nullptr)) return false;
  // `{1}` leaves the 1 itself as the child, `{1, 2}` a sequence of two, so the node gains one
  // child in either case.
  return ast_node_append(node, members->child_count == 1 ? constructor_content_unwrap(members) : members);
}

// A node whose text is the name token's text (at most 127 bytes).
XPathAstNode *named_constructor(const XPathToken &name, XPathOperatorKind code) {
  if (name.length == 0 || name.length > kMaxConstructorName) return nullptr;
  XPathAstNode *node = ast_operator_new(code);
  if (node && !(node->text = token_to_string(name))) {
    ast_node_free(node);
    return nullptr;
  }
  return node;
}

// A catch clause's name test: `*`, or a name optionally followed by a ':'
// token and `*` or a name.
bool parse_catch_test(XPathParseState *state, PackedText &tests) {
  const XPathToken &token = token_at(state);
  if (token.kind == XPATH_TOKEN_STAR) {
    advance_token(state);
    return tests.append('*');
  }
  if (!is_name_kind(token.kind) || token.length > kMaxConstructorName) return false;
  // The append result can be ignored because a failure sticks until the test at the end.
  tests.append(token.text, static_cast<size_t>(token.length));
  advance_token(state);
  if (kind_at(state) == XPATH_TOKEN_COLON) {
    const XPathToken &local = token_at(state, 1);
    if (local.kind != XPATH_TOKEN_STAR && !is_name_kind(local.kind)) return false;
    tests.append(':');
    tests.append(local.text, static_cast<size_t>(local.length));
    advance_token(state, 2);
  }
  return !tests.failed();
}

}  // namespace

bool parse_enclosed_expr(XPathParseState *state, XPathAstNode *node) {
  // parse_single_content skips its first token unseen, so the '{' is checked here first.
  return kind_at(state) == XPATH_TOKEN_LBRACE && parse_single_content(state, node);
}

XPathAstNode *constructor_content_unwrap(XPathAstNode *members) {
  XPathAstNode *only = members->children[0];
  // The count is cleared so that freeing the wrapper does not free the child being returned. There
  // must be at least one child.
  members->child_count = 0;
  ast_node_free(members);
  return only;
}

XPathAstNode *constructor_content_as_one(XPathAstNode *node) {
  if (node == nullptr || node->child_count < 2) return node;
  XPathAstNode *members = ast_operator_new(XPATH_OP_SEQUENCE);
  if (members == nullptr) {
    ast_node_free(node);
    return nullptr;
  }
  for (uint64_t i = 0; i < node->child_count; ++i) {
    if (!ast_node_append(members, node->children[i])) {
      // The failed child is freed; the ones after it still belong to `node`.
      for (uint64_t k = i + 1; k < node->child_count; ++k) ast_node_free(node->children[k]);
      node->child_count = 0;
      ast_node_free(members);
      ast_node_free(node);
      return nullptr;
    }
  }
  // The members now belong to the sequence. Clearing the count keeps `node` from freeing them too
  // and makes the sequence its sole child.
  node->child_count = 0;
  if (!ast_node_append(node, members)) {
    ast_node_free(node);
    return nullptr;
  }
  return node;
}

XPathAstNode *parse_node_constructor(XPathParseState *state) {
  std::string_view word = token_view(token_at(state));
  XPathAstNode *node = nullptr;
  if (word == "text" || word == "comment") {
    advance_token(state);
    node = ast_operator_new(word == "text" ? XPATH_OP_TEXT_CONSTRUCTOR : XPATH_OP_COMMENT_CONSTRUCTOR);
    if (node && parse_single_content(state, node)) return node;
  } else if (word == "processing-instruction") {
    node = named_constructor(token_at(state, 1), XPATH_OP_PI_CONSTRUCTOR);
    advance_token(state, 2);
    if (node && parse_single_content(state, node)) return node;
  } else {
    node = named_constructor(token_at(state, 1),
                             word == "element" ? XPATH_OP_ELEMENT_CONSTRUCTOR : XPATH_OP_ATTRIBUTE_CONSTRUCTOR);
    // The '{' is skipped here, whereas the other forms leave it for parse_single_content to skip.
    advance_token(state, 3);  // keyword, name and '{'
    if (!node) return nullptr;
    return parse_member_list(state, node, XPATH_TOKEN_RBRACE, nullptr) ? constructor_content_as_one(node) : nullptr;
  }
  ast_node_free(node);
  return nullptr;
}

XPathAstNode *parse_try_catch_expr(XPathParseState *state) {
  advance_token(state);  // `try`
  XPathAstNode *node = ast_operator_new(XPATH_OP_TRY);
  if (!node || !parse_enclosed_expr(state, node) || !word_at(state, 0, "catch")) {
    ast_node_free(node);
    return nullptr;
  }
  PackedText tests;
  while (word_at(state, 0, "catch")) {
    advance_token(state);
    // `catch a {1} catch * {2}` packs the tests as a, the byte 1, then *. Child 0 is the try body,
    // so the first test goes with child 1. `catch a | b` fails, since a '{' must follow the test.
    if (tests.size()) tests.append('\x01');
    if (!parse_catch_test(state, tests) || !parse_enclosed_expr(state, node)) {
      ast_node_free(node);
      return nullptr;
    }
  }
  if (!(node->text = tests.release())) {
    ast_node_free(node);
    return nullptr;
  }
  return node;
}
