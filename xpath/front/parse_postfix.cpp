// Postfix operators after a primary expression (predicates, dynamic calls,
// lookups) and function calls with their argument placeholders.
#include <algorithm>
#include <cstdio>

#include "core/memory/alloc.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"

namespace {

// `expression[predicate]`: the current token is the '['.
XPathAstNode *parse_filter(XPathParseState *state, XPathAstNode *expression) {
  advance_token(state);
  XPathAstNode *filter = ast_node_new(XPATH_AST_FILTER);
  if (!ast_node_append(filter, expression) || !ast_node_append(filter, parse_expr(state)) ||
      !consume_token(state, XPATH_TOKEN_RBRACKET, "Expected ']' to end predicate")) {
    ast_node_free(filter);
    return nullptr;
  }
  return filter;
}

// `expression(arguments)`: the current token is the '('.
XPathAstNode *parse_dynamic_call(XPathParseState *state, XPathAstNode *expression) {
  advance_token(state);
  XPathAstNode *call = ast_operator_new(XPATH_OP_DYNAMIC_CALL);
  if (!ast_node_append(call, expression)) {
    ast_node_free(call);
    return nullptr;
  }
  return parse_call_arguments(state, call, nullptr);
}

}  // namespace

// `expression?key`: the key is a name or a number, kept as written, `*`
// (every value), or a parenthesized expression (a second child, the text
// "()").
XPathAstNode *parse_lookup(XPathParseState *state, XPathAstNode *expression) {
  const XPathToken &key = token_at(state, 1);
  bool parenthesized = key.kind == XPATH_TOKEN_LPAREN;
  // A name key is an NCName: neither prefixed nor an EQName (`Q{}local`
  // reaches here as an NCName token marked braced).
  const bool qualified = key.kind == XPATH_TOKEN_QNAME || key.braced;
  if (qualified) {
    set_state_error(state, "XPST0003: the key after '?' at line %d, column %d is a qualified name, not an NCName",
                    key.line, key.column);
    ast_node_free(expression);
    return nullptr;
  }
  // Operator, axis and node-type words are names here (`?div`, `?child`).
  const bool name = is_variable_name_kind(key.kind) || is_axis_kind(key.kind) || is_node_type_kind(key.kind);
  // A number key is an IntegerLiteral: digits only (`?2.2`, `?1e0` are not).
  const bool integer = key.kind == XPATH_TOKEN_NUMBER && key.length > 0 &&
                       std::all_of(key.text, key.text + key.length, [](char c) { return c >= '0' && c <= '9'; });
  if (key.kind == XPATH_TOKEN_NUMBER && !integer) {
    set_state_error(state, "XPST0003: the key after '?' at line %d, column %d is not an integer literal", key.line,
                    key.column);
    ast_node_free(expression);
    return nullptr;
  }
  if (!name && key.kind != XPATH_TOKEN_NUMBER && key.kind != XPATH_TOKEN_STAR && !parenthesized) {
    set_state_error(state, "Expected a name, an integer, '*' or '(' after '?' at line %d, column %d", key.line,
                    key.column);
    ast_node_free(expression);
    return nullptr;
  }
  XPathAstNode *lookup = ast_operator_new(XPATH_OP_LOOKUP);
  if (lookup) lookup->text = parenthesized ? qv::rt_strdup("()") : token_to_string(key);
  if (!lookup || !lookup->text || !ast_node_append(lookup, expression)) {
    if (!lookup || !lookup->text) ast_node_free(expression);
    ast_node_free(lookup);
    return nullptr;
  }
  if (!parenthesized) {
    advance_token(state, 2);
    return lookup;
  }
  advance_token(state);  // the '?'
  if (!ast_node_append(lookup, parse_parenthesized(state))) {
    ast_node_free(lookup);
    return nullptr;
  }
  return lookup;
}

XPathAstNode *parse_postfix_ops(XPathParseState *state, XPathAstNode *expression) {
  while (expression) {
    switch (kind_at(state)) {
      case XPATH_TOKEN_LBRACKET: expression = parse_filter(state, expression); break;
      case XPATH_TOKEN_LPAREN: expression = parse_dynamic_call(state, expression); break;
      case XPATH_TOKEN_QUESTION: expression = parse_lookup(state, expression); break;
      default: return expression;
    }
  }
  return nullptr;
}

XPathAstNode *parse_call_arguments(XPathParseState *state, XPathAstNode *call, const char *message) {
  if (!call) return nullptr;
  if (kind_at(state) == XPATH_TOKEN_RPAREN) {
    advance_token(state);
    return call;
  }
  // The n-th `?` argument (a `?` right before `,` or `)`; otherwise `?`
  // starts a unary lookup) is a placeholder, a variable named "%n"; the
  // call then becomes the body of an inline function over those names.
  PackedText parameters;
  int placeholders = 0;
  for (;;) {
    XPathAstNode *argument = nullptr;
    const uint32_t after = kind_at(state, 1);
    if (kind_at(state) == XPATH_TOKEN_QUESTION && (after == XPATH_TOKEN_COMMA || after == XPATH_TOKEN_RPAREN)) {
      advance_token(state);
      char variable[24];
      int length_written = std::snprintf(variable, sizeof variable, "%%%d", ++placeholders);
      argument = make_named(XPATH_AST_VARIABLE, variable, static_cast<size_t>(length_written));
      if (placeholders > 1) parameters.append('\x01');
      parameters.append(variable, static_cast<size_t>(length_written));
    } else {
      argument = parse_expr(state);
    }
    if (!ast_node_append(call, argument) || parameters.failed()) {
      ast_node_free(call);
      return nullptr;
    }
    if (kind_at(state) != XPATH_TOKEN_COMMA) break;
    advance_token(state);
  }
  if (!consume_token(state, XPATH_TOKEN_RPAREN, message)) {
    ast_node_free(call);
    return nullptr;
  }
  if (placeholders == 0) return call;
  XPathAstNode *function = ast_operator_new(XPATH_OP_INLINE_FUNCTION);
  if (function) function->text = parameters.release();
  if (!function || !function->text || !ast_node_append(function, call)) {
    if (!function || !function->text) ast_node_free(call);
    ast_node_free(function);
    return nullptr;
  }
  return function;
}

XPathAstNode *parse_function_call(XPathParseState *state, const char *name, size_t length) {
  XPathAstNode *call = make_named(XPATH_AST_FUNCTION_CALL, name, length);
  advance_token(state);  // the '('
  XPathAstNode *done = parse_call_arguments(state, call, "Expected ')' after function arguments");
  return done != nullptr && done != call ? parse_postfix_ops(state, done) : done;
}
