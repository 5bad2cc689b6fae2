// Binding forms: for (with where and order by), let, some, every, and if.
#include "core/memory/alloc.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"

namespace {

// Appends the name of the variable token, an EQName's URI normalized as
// name_copy has it, so that a binding and its references agree.
void append_variable_name(PackedText &list, const XPathToken &token) {
  char *name = token_to_string(token);
  if (name == nullptr) {
    // The failed mark stays set, so later appends do nothing and release gives NULL. That is why
    // the callers leave the appends unchecked and test only the released text.
    list.fail();
    return;
  }
  list.append(name);
  qv::rt_free(name);
}

// One `$name [at $position] in input` binding of a for expression, as a for
// node holding its packed name and its input.
XPathAstNode *parse_for_binding(XPathParseState *state) {
  if (!is_variable_name_kind(kind_at(state))) {
    report_expected(state, "Expected variable name in for");
    return nullptr;
  }
  PackedText name;
  append_variable_name(name, token_at(state));
  advance_token(state);
  if (word_at(state, 0, "at")) {
    advance_token(state);
    if (!consume_token(state, XPATH_TOKEN_DOLLAR, "Expected '$' position variable after at")) return nullptr;
    if (!is_variable_name_kind(kind_at(state))) {
      report_expected(state, "Expected position variable name");
      return nullptr;
    }
    // `for $x at $i in e` packs to x, the byte 1, then i; without `at` the text is x alone and
    // holds no separator.
    name.append('\x01');
    append_variable_name(name, token_at(state));
    advance_token(state);
  }
  if (!consume_word(state, "in", "Expected 'in' in for expression")) return nullptr;
  XPathAstNode *binding = ast_operator_new(XPATH_OP_FOR);
  // Until release the bytes belong to `name`, whose destructor frees them on the early returns
  // above.
  if (!binding || !(binding->text = name.release())) {
    ast_node_free(binding);
    return nullptr;
  }
  if (!ast_node_append(binding, parse_expr(state))) {
    ast_node_free(binding);
    return nullptr;
  }
  return binding;
}

bool order_by_follows(const XPathParseState *state) {
  return word_at(state, 0, "order") || (word_at(state, 0, "stable") && word_at(state, 1, "order"));
}

// A `where` clause: if (condition, result, ()).
XPathAstNode *guard_result(XPathAstNode *condition, XPathAstNode *result) {
  XPathAstNode *guard = ast_operator_new(XPATH_OP_IF);
  bool stored = ast_node_append(guard, condition);
  // ast_node_append frees a child it cannot store, so the condition is already gone; the result
  // has not been offered to it yet and must be freed here.
  if (!stored) ast_node_free(result);
  if (!stored || !ast_node_append(guard, result) || !ast_node_append(guard, ast_operator_new(XPATH_OP_SEQUENCE))) {
    ast_node_free(guard);
    return nullptr;
  }
  return guard;
}

}  // namespace

bool parse_order_by(XPathParseState *state, XPathAstNode *target) {
  // The caller has checked that `order` or `stable order` stands here. `stable` is skipped and
  // leaves no trace in the tree.
  if (word_at(state, 0, "stable")) advance_token(state);
  advance_token(state);  // `order`
  if (!consume_word(state, "by", "Expected 'by' after 'order'")) return false;
  for (;;) {
    if (!ast_node_append(target, parse_expr(state))) return false;
    int flags = 0;
    if (word_at(state, 0, "ascending")) {
      advance_token(state);
    } else if (word_at(state, 0, "descending")) {
      flags |= 1;
      advance_token(state);
    }
    if (word_at(state, 0, "empty") && (word_at(state, 1, "greatest") || word_at(state, 1, "least"))) {
      // The value 1 means descending, 2 empty least, 4 empty greatest: `descending empty least`
      // gives 3, and a key with no modifiers gives 0.
      flags |= word_at(state, 1, "least") ? 2 : 4;
      advance_token(state, 2);
    }
    // The collation name is read past and not stored.
    if (word_at(state, 0, "collation") && kind_at(state, 1) == XPATH_TOKEN_STRING) advance_token(state, 2);
    // Each key is followed by its flags as a number node, so the children come in pairs even where
    // no modifier was written.
    XPathAstNode *literal = ast_node_new(XPATH_AST_NUMBER);
    if (literal) literal->number = flags;
    if (!ast_node_append(target, literal)) return false;
    if (kind_at(state) != XPATH_TOKEN_COMMA) return true;
    advance_token(state);
  }
}

// `for $x in A, $y in B where C order by K return R` becomes FOR x [A, FOR y [B, IF [C, R, ()], K,
// 0]]. The innermost binding gets the guarded result and the order pairs, because all the
// variables are bound there. The caller must have seen `for $`, since both tokens are skipped
// untested.
XPathAstNode *parse_for_expr(XPathParseState *state) {
  advance_token(state, 2);  // `for` and `$`
  XPathAstNode *outer = parse_for_binding(state);
  XPathAstNode *inner = outer;
  // Each further binding nests as the second child of the one before.
  while (inner && kind_at(state) == XPATH_TOKEN_COMMA) {
    advance_token(state);
    if (!consume_token(state, XPATH_TOKEN_DOLLAR, "Expected '$' variable after ',' in for")) {
      ast_node_free(outer);
      return nullptr;
    }
    XPathAstNode *next = parse_for_binding(state);
    if (!ast_node_append(inner, next)) {
      ast_node_free(outer);
      return nullptr;
    }
    inner = next;
  }
  if (!outer) return nullptr;
  XPathAstNode *condition = nullptr;
  if (word_at(state, 0, "where")) {
    advance_token(state);
    if (!(condition = parse_expr(state))) {
      ast_node_free(outer);
      return nullptr;
    }
  }
  // Order specifications are read before the return expression but stored
  // after it; they wait on a holder node.
  XPathAstNode *order = nullptr;
  if (order_by_follows(state)) {
    order = ast_operator_new(XPATH_OP_SEQUENCE);
    if (!order || !parse_order_by(state, order)) {
      ast_node_free(order);
      ast_node_free(condition);
      ast_node_free(outer);
      return nullptr;
    }
  }
  XPathAstNode *result = nullptr;
  if (consume_word(state, "return", "Expected 'return' in for expression")) result = parse_expr(state);
  // guard_result takes both nodes over, even when it fails. With no result the condition has no
  // owner yet and is freed here.
  if (result && condition) result = guard_result(condition, result);
  else if (!result) ast_node_free(condition);
  bool stored = ast_node_append(inner, result);
  for (uint64_t i = 0; stored && order && i < order->child_count; ++i) {
    stored = ast_node_append(inner, order->children[i]);
    // The slot is cleared whether or not the append worked: the child now belongs to `inner` or is
    // already freed, and freeing the holder must not touch it again. Children after a failure stay
    // in the holder and go with it.
    order->children[i] = nullptr;
  }
  ast_node_free(order);
  if (!stored) {
    ast_node_free(outer);
    return nullptr;
  }
  return outer;
}

// `let $a := 1, $b := 2 return $a` gives the text "a b" and the children 1, 2 and $a: one value
// per name in order, then the return expression. An error inside the loop breaks out to the one
// ast_node_free at the end.
XPathAstNode *parse_let_expr(XPathParseState *state) {
  advance_token(state);  // `let`
  XPathAstNode *let = ast_operator_new(XPATH_OP_LET);
  if (!let) return nullptr;
  PackedText names;
  for (;;) {
    if (!consume_token(state, XPATH_TOKEN_DOLLAR, "Expected '$' variable in let binding")) break;
    if (!is_variable_name_kind(kind_at(state))) {
      report_expected(state, "Expected variable name in let");
      break;
    }
    if (names.size()) names.append(' ');
    append_variable_name(names, token_at(state));
    advance_token(state);
    if (!consume_token(state, XPATH_TOKEN_ASSIGN, "Expected ':=' in let binding")) break;
    if (!ast_node_append(let, parse_expr(state))) break;
    if (kind_at(state) != XPATH_TOKEN_COMMA) {
      if (consume_word(state, "return", "Expected 'return' in let expression") &&
          ast_node_append(let, parse_expr(state)) && (let->text = names.release()))
        return let;
      break;
    }
    advance_token(state);
  }
  ast_node_free(let);
  return nullptr;
}

// `some $x in A, $y in B satisfies C` gives SOME [BINDING x [A], BINDING y [B], C]; the last child
// is the test.
XPathAstNode *parse_quantified_expr(XPathParseState *state) {
  XPathAstNode *node = ast_operator_new(word_at(state, 0, "some") ? XPATH_OP_SOME : XPATH_OP_EVERY);
  advance_token(state);
  if (!node) return nullptr;
  for (;;) {
    if (!consume_token(state, XPATH_TOKEN_DOLLAR, "Expected '$' variable in quantified expression")) break;
    if (!is_variable_name_kind(kind_at(state))) {
      report_expected(state, "Expected variable name in quantified expression");
      break;
    }
    XPathAstNode *binding = ast_operator_new(XPATH_OP_BINDING);
    if (binding && !(binding->text = token_to_string(token_at(state)))) {
      ast_node_free(binding);
      binding = nullptr;
    }
    advance_token(state);
    // From here the binding belongs to `node`, so its input is added in place and a later failure
    // frees only `node`.
    if (!ast_node_append(node, binding)) break;
    if (!consume_word(state, "in", "Expected 'in' in quantified expression")) break;
    if (!ast_node_append(binding, parse_expr(state))) break;
    if (kind_at(state) != XPATH_TOKEN_COMMA) {
      if (consume_word(state, "satisfies", "Expected 'satisfies' in quantified expression") &&
          ast_node_append(node, parse_expr(state)))
        return node;
      break;
    }
    advance_token(state);
  }
  ast_node_free(node);
  return nullptr;
}

XPathAstNode *parse_if_expr(XPathParseState *state) {
  advance_token(state, 2);  // `if` and `(`
  XPathAstNode *node = ast_operator_new(XPATH_OP_IF);
  // The && chain fixes the order of reading: the condition, the then branch and the else branch
  // become children 0, 1 and 2. `else` is required, and the first step that fails skips the rest.
  if (node && ast_node_append(node, parse_expr(state)) &&
      consume_token(state, XPATH_TOKEN_RPAREN, "Expected ')' after if condition") &&
      consume_word(state, "then", "Expected 'then' in if expression") && ast_node_append(node, parse_expr(state)) &&
      consume_word(state, "else", "Expected 'else' in if expression") && ast_node_append(node, parse_expr(state)))
    return node;
  ast_node_free(node);
  return nullptr;
}
