// Primary expressions: the dispatch of parse_path_expr, parentheses,
// arrays, maps and variable references.
#include <algorithm>

#include "core/errors/last_error.h"
#include "xpath/front/parser_internal.h"

// Builds the tree of a primary expression from the kind of the current token and, for a plain
// name, from the word together with the token after it. parse_path_expr is the wide entry: it
// tries parse_keyword_form first for plain names and lets a path follow many of the forms, while
// parse_postfix_step reads a single step and stops after the postfix operators. The cursor in the
// state is shared by all of them, so each form must start on its own first token. Null stands for
// a failed parse and is handed on to the postfix functions without a test in between.
XPathAstNode *parse_parenthesized(XPathParseState *state) {
  advance_token(state);
  if (kind_at(state) == XPATH_TOKEN_RPAREN) {
    advance_token(state);
    // `()` is a sequence node without children.
    return ast_operator_new(XPATH_OP_SEQUENCE);
  }
  XPathAstNode *first = parse_expr(state);
  if (!first) return nullptr;
  if (kind_at(state) != XPATH_TOKEN_COMMA) {
    // A single expression gets no wrapper: `(5)` gives the node of 5 itself. The parentheses still
    // count through the cursor: in `(a = b) = c` the inner comparison ends at token 4, the ')',
    // and the second `=` is token 5, so it does not sit at comparison_end.
    if (consume_token(state, XPATH_TOKEN_RPAREN, "Expected ')' after expression")) return first;
    ast_node_free(first);
    return nullptr;
  }
  XPathAstNode *sequence = ast_operator_new(XPATH_OP_SEQUENCE);
  // The sequence node is not tested before this call, so a false result here is the only failure
  // signal for both steps.
  if (!ast_node_append(sequence, first)) {
    ast_node_free(sequence);
    return nullptr;
  }
  while (kind_at(state) == XPATH_TOKEN_COMMA) {
    advance_token(state);
    // Every comma must be followed by an expression: in `(1, )` parse_expr meets the ')' and the
    // whole sequence is dropped with the members read so far.
    if (!ast_node_append(sequence, parse_expr(state))) {
      ast_node_free(sequence);
      return nullptr;
    }
  }
  if (consume_token(state, XPATH_TOKEN_RPAREN, "Expected ')' after sequence")) return sequence;
  ast_node_free(sequence);
  return nullptr;
}

namespace {

// `[members]`, `array {members}`, `document {contents}`: the current token
// is the opening bracket or brace.
XPathAstNode *parse_members(XPathParseState *state, XPathOperatorKind code, uint32_t closing, const char *message) {
  // Skips exactly one token, so callers handling `array {` or `document {` must step over the
  // keyword first.
  advance_token(state);
  XPathAstNode *node = ast_operator_new(code);
  if (!node) return nullptr;
  // parse_member_list frees the node when it fails; freeing it here as well would free it twice.
  return parse_member_list(state, node, closing, message) ? node : nullptr;
}

// `map { key : value, ... }`: children alternate key and value.
XPathAstNode *parse_map_constructor(XPathParseState *state) {
  advance_token(state, 2);  // `map` and `{`
  XPathAstNode *map = ast_operator_new(XPATH_OP_MAP);
  if (!map) return nullptr;
  if (kind_at(state) == XPATH_TOKEN_RBRACE) {
    advance_token(state);
    return map;
  }
  for (;;) {
    // The order of the operands is the grammar: key, colon, value. `map {1: 2, 3: 4}` ends with
    // the four children 1, 2, 3, 4, and equal keys are not looked for here. The null message means
    // that a missing colon adds no error text of its own.
    if (!ast_node_append(map, parse_expr(state)) || !consume_token(state, XPATH_TOKEN_COLON, nullptr) ||
        !ast_node_append(map, parse_expr(state))) {
      ast_node_free(map);
      return nullptr;
    }
    if (kind_at(state) != XPATH_TOKEN_COMMA) break;
    // After a comma the loop demands another full pair, so only an entirely empty map may close
    // without one.
    advance_token(state);
  }
  if (consume_token(state, XPATH_TOKEN_RBRACE, nullptr)) return map;
  ast_node_free(map);
  return nullptr;
}


// Postfix operators, then the path continuation.
XPathAstNode *full_primary(XPathParseState *state, XPathAstNode *node) {
  return parse_path_continuation(state, parse_postfix_ops(state, node));
}

// Keyword forms of a plain name; NULL with `*handled` false when the name
// starts none of them.
XPathAstNode *parse_keyword_form(XPathParseState *state, bool *handled) {
  *handled = true;
  // From here a null result with `*handled` still true means that a keyword form was recognized
  // and failed; the caller returns it and does not try the name as a path. The reference stays
  // good while the cursor moves, because advancing changes the position and not the token array.
  const XPathToken &name = token_at(state);
  std::string_view word = token_view(name);
  uint32_t next = kind_at(state, 1);
  // Must come before the `$` tests below, which would otherwise give `for $x` to parse_for_expr
  // even when the query grammar is on. Window clauses need their own test because a word, not `$`,
  // follows their `for`.
  if (state->flwor_clauses && (((word == "for" || word == "let") && next == XPATH_TOKEN_DOLLAR) ||
                               window_clause_follows(state)))
    return full_primary(state, parse_flwor_expr(state));
  // The words count as keywords only before `$`. In `for/x` the next token is a slash, so no form
  // matches and `for` is read as an element name.
  if (next == XPATH_TOKEN_DOLLAR) {
    if (word == "for") return full_primary(state, parse_for_expr(state));
    if (word == "let") return full_primary(state, parse_let_expr(state));
    if (word == "some" || word == "every") return full_primary(state, parse_quantified_expr(state));
  }
  if (word == "array" && next == XPATH_TOKEN_LBRACE) {
    advance_token(state);
    return full_primary(state,
                        parse_members(state, XPATH_OP_CURLY_ARRAY, XPATH_TOKEN_RBRACE, "Expected '}' after array content"));
  }
  // The tests for a word before '(' have to precede the general call test further down, which
  // would take `switch (` as a call of a function named switch. The same holds for `function`,
  // `typeswitch` and `if`.
  if (word == "switch" && next == XPATH_TOKEN_LPAREN) return full_primary(state, parse_switch_expr(state));
  if (word == "function" && next == XPATH_TOKEN_LPAREN) return parse_postfix_ops(state, parse_inline_function(state));
  // Any plain word may stand before `#`, keywords included, since the forms tested above need a
  // different token there.
  if (next == XPATH_TOKEN_HASH) return parse_postfix_ops(state, parse_named_function_ref(state));
  if (word == "map" && next == XPATH_TOKEN_LBRACE) return full_primary(state, parse_map_constructor(state));
  if (word == "typeswitch" && next == XPATH_TOKEN_LPAREN) return parse_postfix_ops(state, parse_typeswitch_expr(state));
  if (word == "document" && next == XPATH_TOKEN_LBRACE) {
    advance_token(state);
    // The members are first read as separate children and then folded: `document {1, 2}` ends with
    // one sequence child instead of two.
    return full_primary(state, constructor_content_as_one(
                                   parse_members(state, XPATH_OP_DOCUMENT_CONSTRUCTOR, XPATH_TOKEN_RBRACE, nullptr)));
  }
  if (word == "try" && next == XPATH_TOKEN_LBRACE) return parse_postfix_ops(state, parse_try_catch_expr(state));
  bool constructor = false;
  if (word == "processing-instruction")
    constructor = is_name_kind(next) && kind_at(state, 2) == XPATH_TOKEN_LBRACE;
  else if (word == "text" || word == "comment")
    constructor = next == XPATH_TOKEN_LBRACE;
  else if (word == "element" || word == "attribute") {
    // The name after `element` or `attribute` may have been lexed as a keyword. In `element div {`
    // the second token has an operator kind, so is_name_kind refuses it and its first letter lets
    // it pass. The length test guards the read of that letter.
    const XPathToken &target = token_at(state, 1);
    bool letter = target.length > 0 && ((target.text[0] >= 'a' && target.text[0] <= 'z') ||
                                        (target.text[0] >= 'A' && target.text[0] <= 'Z'));
    constructor = (is_name_kind(next) || letter) && kind_at(state, 2) == XPATH_TOKEN_LBRACE;
  }
  if (constructor) return parse_postfix_ops(state, parse_node_constructor(state));
  if (word == "if" && next == XPATH_TOKEN_LPAREN) return full_primary(state, parse_if_expr(state));
  // Has to stand before the call test, since `element(` also has a '(' next. No token has been
  // consumed yet, so the caller can parse a location path from the same cursor.
  if (element_kind_test_follows(state) || document_or_namespace_test_follows(state)) {
    // A kind test is a step on its own, not a call.
    *handled = false;
    return nullptr;
  }
  if (next == XPATH_TOKEN_LPAREN) {
    // parse_function_call wants the cursor on the '('; the name is still reachable through the
    // reference taken at the start.
    advance_token(state);
    return full_primary(state, parse_function_call(state, name.text, static_cast<size_t>(name.length)));
  }
  *handled = false;
  return nullptr;
}

}  // namespace

XPathAstNode *parse_postfix_step(XPathParseState *state) {
  const XPathToken &token = token_at(state);
  const uint32_t next = kind_at(state, 1);
  XPathAstNode *primary = nullptr;
  switch (token.kind) {
    case XPATH_TOKEN_LPAREN: primary = parse_parenthesized(state); break;
    case XPATH_TOKEN_LBRACKET:
      primary = parse_members(state, XPATH_OP_SQUARE_ARRAY, XPATH_TOKEN_RBRACKET, nullptr);
      break;
    // No path continuation is parsed in this function, so in `a/$v/b` the `/b` is left for the
    // caller.
    case XPATH_TOKEN_DOLLAR: primary = parse_variable_reference(state); break;
    case XPATH_TOKEN_STRING:
      advance_token(state);
      primary = parse_string_literal(token, state->literal_references);
      break;
    case XPATH_TOKEN_NUMBER:
      advance_token(state);
      primary = parse_number_literal(token);
      break;
    default:
      if (next == XPATH_TOKEN_HASH) {
        primary = parse_named_function_ref(state);
      } else if (word_at(state, 0, "map") && next == XPATH_TOKEN_LBRACE) {
        primary = parse_map_constructor(state);
      } else if (word_at(state, 0, "array") && next == XPATH_TOKEN_LBRACE) {
        advance_token(state);
        primary = parse_members(state, XPATH_OP_CURLY_ARRAY, XPATH_TOKEN_RBRACE, "Expected '}' after array content");
      } else if (word_at(state, 0, "function") && next == XPATH_TOKEN_LPAREN) {
        primary = parse_inline_function(state);
      } else {
        // Whatever matched nothing above is taken as the name of a call, so the caller must
        // already know that a '(' follows this token.
        advance_token(state);
        primary = parse_function_call(state, token.text, static_cast<size_t>(token.length));
      }
      break;
  }
  return parse_postfix_ops(state, primary);
}

XPathAstNode *parse_variable_reference(XPathParseState *state) {
  const XPathToken &dollar = token_at(state);
  // With `$` as the last real token this is the closing EOF token, because token_at clamps its
  // index; the kind test then rejects it.
  const XPathToken &name = token_at(state, 1);
  // The operator words pass too, so `$div` is a variable named div.
  if (!is_variable_name_kind(name.kind)) {
    set_state_error(state, "Expected variable name after $ at line %d, column %d", dollar.line, dollar.column);
    return nullptr;
  }
  advance_token(state, 2);
  return make_named(XPATH_AST_VARIABLE, name.text, static_cast<size_t>(name.length));
}

XPathAstNode *parse_path_expr(XPathParseState *state) {
  const XPathToken &token = token_at(state);
  switch (token.kind) {
    case XPATH_TOKEN_EOF:
      qv::set_last_error(token.line, token.column, "Unexpected end of XPath expression");
      set_state_error(state, "Unexpected EOF in primary expression");
      return nullptr;
    case XPATH_TOKEN_LPAREN: return full_primary(state, parse_parenthesized(state));
    case XPATH_TOKEN_LBRACKET:
      return parse_postfix_ops(state, parse_members(state, XPATH_OP_SQUARE_ARRAY, XPATH_TOKEN_RBRACKET, nullptr));
    case XPATH_TOKEN_QUESTION: {
      // The unary lookup `?key` applies to the context item.
      XPathAstNode *context = make_step("self", XPATH_AXIS_SELF, make_node_type_test("node"));
      // The cursor is still on the `?`, where parse_lookup expects it, and the context node passes
      // to that function.
      return context != nullptr ? parse_postfix_ops(state, parse_lookup(state, context)) : nullptr;
    }
    case XPATH_TOKEN_NCNAME: {
      bool handled = false;
      XPathAstNode *form = parse_keyword_form(state, &handled);
      // Null with `handled` true is a syntax error and is returned as such; only an unclaimed name
      // goes on to the location path.
      if (handled) return form;
      return full_primary(state, parse_location_path(state));
    }
    case XPATH_TOKEN_QNAME:
      // Prefixed names skip the keyword tests, as those compare plain names only. `p:f#1` is a
      // function reference, `p:f(` a call, and a lone `p:f` a step.
      if (kind_at(state, 1) == XPATH_TOKEN_HASH) return parse_postfix_ops(state, parse_named_function_ref(state));
      if (kind_at(state, 1) == XPATH_TOKEN_LPAREN) {
        advance_token(state);
        return full_primary(state, parse_function_call(state, token.text, static_cast<size_t>(token.length)));
      }
      return full_primary(state, parse_location_path(state));
    case XPATH_TOKEN_DOLLAR: return full_primary(state, parse_variable_reference(state));
    case XPATH_TOKEN_STRING:
      advance_token(state);
      return full_primary(state, parse_string_literal(token, state->literal_references));
    case XPATH_TOKEN_NUMBER:
      // Counts the dots in the token: `1.5` has one and passes, `1.1.1` has two and is refused
      // before the cursor moves.
      if (std::count(token.text, token.text + token.length, '.') > 1) {
        // A numeric literal has one decimal point at most: "1.1.1" is no number.
        qv::set_last_error(token.line, token.column, "XPST0003: '%.*s' is not a numeric literal",
                           static_cast<int>(token.length), token.text);
        set_state_error(state, "XPST0003: '%.*s' at line %d, column %d is not a numeric literal",
                        static_cast<int>(token.length), token.text, token.line, token.column);
        return nullptr;
      }
      advance_token(state);
      return full_primary(state, parse_number_literal(token));
    case XPATH_TOKEN_SLASH:
    case XPATH_TOKEN_DOUBLE_SLASH:
    case XPATH_TOKEN_AT:
    case XPATH_TOKEN_DOT:
    case XPATH_TOKEN_DOUBLE_DOT:
    case XPATH_TOKEN_STAR:
    // Where an operand is due these words can only be names: in `div div div` the first and the
    // last are element names, though the lexer marks all three as operators.
    case XPATH_TOKEN_AND:
    case XPATH_TOKEN_OR:
    case XPATH_TOKEN_DIV:
    case XPATH_TOKEN_MOD:
      return full_primary(state, parse_location_path(state));
    default: break;
  }
  if (is_axis_kind(token.kind)) return full_primary(state, parse_location_path(state));
  // A bare node type stands for a step on the child axis: `text()` is read as `child::text()`.
  if (is_node_type_kind(token.kind))
    return full_primary(state, make_step("child", XPATH_AXIS_CHILD, parse_node_test(state)));
  const char *name = xpath_token_type_name(token.kind);
  // A token without text leaves the thread's last error as it was; the state's message is
  // attempted in both cases.
  if (token.length > 0) qv::set_last_error(token.line, token.column, "Unexpected token in primary expression: %s", name);
  set_state_error(state, "Unexpected token %s at line %d, column %d in primary expression", name, token.line,
                  token.column);
  return nullptr;
}
