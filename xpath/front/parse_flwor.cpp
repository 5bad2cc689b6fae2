// The FLWOR expression of the query grammar: any sequence of for, let,
// window, where, order by, group by and count clauses, then return. Each
// clause becomes one node of a FLWOR node; the evaluator runs them as a
// tuple stream. Clauses are read in a loop, and every expression in them
// through parse_expr, whose depth guard bounds the nesting.
#include "core/memory/alloc.h"
#include "xpath/front/declared_signature.h"
#include "xpath/front/parser_internal.h"

namespace {

// `$name` as a new heap string; NULL with a message otherwise.
char *take_variable(XPathParseState *state, const char *message) {
  if (!consume_token(state, XPATH_TOKEN_DOLLAR, message)) return nullptr;
  if (!is_variable_name_kind(kind_at(state))) {
    report_expected(state, message);
    return nullptr;
  }
  char *name = token_to_string(token_at(state));
  advance_token(state);
  return name;
}

// `as SequenceType` after a variable, into `type` (NULL when none is
// written).
bool read_type_declaration(XPathParseState *state, char **type) {
  *type = nullptr;
  if (!word_at(state, 0, "as")) return true;
  advance_token(state);
  *type = parse_sequence_type(state);
  if (*type == nullptr) {
    report_expected(state, "Expected a sequence type after 'as'");
    return false;
  }
  return true;
}

// The same, read and dropped: the type of a for or window variable is not
// checked.
bool skip_type_declaration(XPathParseState *state) {
  char *type = nullptr;
  bool ok = read_type_declaration(state, &type);
  qv::rt_free(type);
  return ok;
}

// A clause node of the code with an optional name, appended to the FLWOR.
XPathAstNode *new_clause(XPathAstNode *flwor, XPathOperatorKind code, char *name) {
  XPathAstNode *clause = ast_operator_new(code);
  if (clause == nullptr) {
    qv::rt_free(name);
    return nullptr;
  }
  clause->text = name;
  return ast_node_append(flwor, clause) ? clause : nullptr;
}

// `$x [as T] [allowing empty] [at $i] in e`, one binding of a for clause.
bool parse_for_binding(XPathParseState *state, XPathAstNode *flwor) {
  char *name = take_variable(state, "Expected '$' variable in for");
  XPathAstNode *clause = name ? new_clause(flwor, XPATH_OP_FLWOR_FOR, name) : nullptr;
  if (clause == nullptr || !skip_type_declaration(state)) return false;
  if (word_at(state, 0, "allowing") && word_at(state, 1, "empty")) {
    clause->value_comparison = 1;
    advance_token(state, 2);
  }
  if (word_at(state, 0, "at")) {
    advance_token(state);
    if (!(clause->prefix = take_variable(state, "Expected '$' position variable after at"))) return false;
  }
  return consume_word(state, "in", "Expected 'in' in for clause") && ast_node_append(clause, parse_expr(state));
}

// `$x [as T] := e`, one binding of a let clause (or a grouping key, whose
// value may be left out).
bool parse_let_binding(XPathParseState *state, XPathAstNode *target, bool value_optional) {
  char *name = take_variable(state, "Expected '$' variable in let");
  XPathAstNode *clause = name ? new_clause(target, XPATH_OP_FLWOR_LET, name) : nullptr;
  char *type = nullptr;
  if (clause == nullptr || !read_type_declaration(state, &type)) return false;
  if ((value_optional && kind_at(state) != XPATH_TOKEN_ASSIGN) ||
      !consume_token(state, XPATH_TOKEN_ASSIGN, "Expected ':=' in let binding")) {
    qv::rt_free(type);
    return value_optional && kind_at(state) != XPATH_TOKEN_ASSIGN;
  }
  // The value must match a declared type as it is.
  return ast_node_append(clause, xpath_declared_binding(parse_expr(state), type));
}

// `[$s] [at $p] [previous $v] [next $n] when e` of a window edge: the
// names go to text, prefix, second_text and a variable node after the
// condition.
bool parse_window_edge(XPathParseState *state, XPathAstNode *window, bool only_end) {
  XPathAstNode *edge = ast_operator_new(XPATH_OP_FLWOR_EDGE);
  if (edge == nullptr || !ast_node_append(window, edge)) return false;
  edge->value_comparison = only_end;
  const char *message = "Expected '$' variable in window condition";
  if (kind_at(state) == XPATH_TOKEN_DOLLAR && !(edge->text = take_variable(state, message))) return false;
  if (word_at(state, 0, "at") && (advance_token(state), !(edge->prefix = take_variable(state, message)))) return false;
  if (word_at(state, 0, "previous") && (advance_token(state), !(edge->second_text = take_variable(state, message))))
    return false;
  char *next = nullptr;
  if (word_at(state, 0, "next") && (advance_token(state), !(next = take_variable(state, message)))) return false;
  bool ok = consume_word(state, "when", "Expected 'when' in window condition") && ast_node_append(edge, parse_expr(state));
  if (next == nullptr || !ok) {
    qv::rt_free(next);
    return ok;
  }
  XPathAstNode *variable = ast_node_new(XPATH_AST_VARIABLE);
  if (variable == nullptr) {
    qv::rt_free(next);
    return false;
  }
  variable->text = next;
  return ast_node_append(edge, variable);
}

// `tumbling|sliding window $w [as T] in e start ... [only] end ...`.
bool parse_window(XPathParseState *state, XPathAstNode *flwor) {
  bool sliding = word_at(state, 0, "sliding");
  advance_token(state, 2);  // `tumbling|sliding` and `window`
  char *name = take_variable(state, "Expected '$' variable in window clause");
  XPathAstNode *window = name ? new_clause(flwor, XPATH_OP_FLWOR_WINDOW, name) : nullptr;
  if (window == nullptr || !skip_type_declaration(state)) return false;
  window->value_comparison = sliding;
  if (!consume_word(state, "in", "Expected 'in' in window clause") || !ast_node_append(window, parse_expr(state)) ||
      !consume_word(state, "start", "Expected 'start' in window clause") || !parse_window_edge(state, window, false))
    return false;
  bool only = word_at(state, 0, "only") && word_at(state, 1, "end");
  if (only) advance_token(state);
  if (word_at(state, 0, "end")) {
    advance_token(state);
    return parse_window_edge(state, window, only);
  }
  if (sliding) {
    report_expected(state, "Expected 'end' in sliding window clause");
    return false;
  }
  return true;
}

// `[stable] order by ...`: one clause node holding the key pairs.
bool parse_order(XPathParseState *state, XPathAstNode *flwor) {
  XPathAstNode *order = new_clause(flwor, XPATH_OP_FLWOR_ORDER, nullptr);
  return order != nullptr && parse_order_by(state, order);
}

// `group by $k [:= e] [collation "uri"], ...`.
bool parse_group(XPathParseState *state, XPathAstNode *flwor) {
  advance_token(state, 2);  // `group by`
  XPathAstNode *group = new_clause(flwor, XPATH_OP_FLWOR_GROUP, nullptr);
  if (group == nullptr) return false;
  for (;;) {
    if (!parse_let_binding(state, group, true)) return false;
    if (word_at(state, 0, "collation") && kind_at(state, 1) == XPATH_TOKEN_STRING) advance_token(state, 2);
    if (kind_at(state) != XPATH_TOKEN_COMMA) return true;
    advance_token(state);
  }
}

// Reads one clause at the cursor; `*done` when it was `return` and its
// expression.
bool parse_clause(XPathParseState *state, XPathAstNode *flwor, bool *done) {
  if (window_clause_follows(state)) {
    advance_token(state);
    return parse_window(state, flwor);
  }
  if (word_at(state, 0, "for") || word_at(state, 0, "let")) {
    bool is_for = word_at(state, 0, "for");
    advance_token(state);
    for (;;) {
      if (!(is_for ? parse_for_binding(state, flwor) : parse_let_binding(state, flwor, false))) return false;
      if (kind_at(state) != XPATH_TOKEN_COMMA) return true;
      advance_token(state);
    }
  }
  if (word_at(state, 0, "where")) {
    advance_token(state);
    XPathAstNode *where = new_clause(flwor, XPATH_OP_FLWOR_WHERE, nullptr);
    return where != nullptr && ast_node_append(where, parse_expr(state));
  }
  if (word_at(state, 0, "order") || (word_at(state, 0, "stable") && word_at(state, 1, "order")))
    return parse_order(state, flwor);
  if (word_at(state, 0, "group") && word_at(state, 1, "by")) return parse_group(state, flwor);
  if (word_at(state, 0, "count") && kind_at(state, 1) == XPATH_TOKEN_DOLLAR) {
    advance_token(state);
    char *name = take_variable(state, "Expected '$' variable after count");
    return name != nullptr && new_clause(flwor, XPATH_OP_FLWOR_COUNT, name) != nullptr;
  }
  if (!consume_word(state, "return", "Expected 'return' in FLWOR expression")) return false;
  *done = true;
  return ast_node_append(flwor, parse_expr(state));
}

}  // namespace

bool window_clause_follows(const XPathParseState *state) {
  return word_at(state, 0, "for") && (word_at(state, 1, "tumbling") || word_at(state, 1, "sliding")) &&
         word_at(state, 2, "window");
}

XPathAstNode *parse_flwor_expr(XPathParseState *state) {
  XPathAstNode *flwor = ast_operator_new(XPATH_OP_FLWOR);
  if (flwor == nullptr) return nullptr;
  bool done = false;
  while (!done) {
    if (!parse_clause(state, flwor, &done)) {
      ast_node_free(flwor);
      return nullptr;
    }
  }
  return flwor;
}
