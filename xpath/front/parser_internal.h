// Shared pieces of the XPath parser: token access, error reporting and the
// grammar levels, split over the parse_*.cpp files.
#pragma once

#include <cstddef>
#include <string_view>

#include "xpath/front/ast.h"
#include "xpath/front/parse_state.h"

// ---- Token access -------------------------------------------------------

// The token `offset` places after the current one; past the end, the final
// kind-0 token.
inline const XPathToken &token_at(const XPathParseState *state, uint64_t offset = 0) {
  uint64_t index = state->position + offset;
  if (index >= state->token_count) index = state->token_count - 1;
  return state->tokens[index];
}
inline uint32_t kind_at(const XPathParseState *state, uint64_t offset = 0) { return token_at(state, offset).kind; }
inline void advance_token(XPathParseState *state, uint64_t count = 1) {
  state->position += count;
  if (state->position >= state->token_count) state->position = state->token_count - 1;
}
inline std::string_view token_view(const XPathToken &token) {
  return std::string_view(token.text ? token.text : "", static_cast<size_t>(token.length));
}
// The token is the plain name `word`.
inline bool token_is_word(const XPathToken &token, std::string_view word) {
  return token.kind == XPATH_TOKEN_NCNAME && token_view(token) == word;
}
inline bool word_at(const XPathParseState *state, uint64_t offset, std::string_view word) {
  return token_is_word(token_at(state, offset), word);
}
inline bool is_name_kind(uint32_t kind) { return kind == XPATH_TOKEN_NCNAME || kind == XPATH_TOKEN_QNAME; }
inline bool is_node_type_kind(uint32_t kind) {
  return kind >= XPATH_TOKEN_COMMENT && kind <= XPATH_TOKEN_NODE;
}
inline bool is_axis_kind(uint32_t kind) { return kind >= XPATH_TOKEN_ANCESTOR && kind <= XPATH_TOKEN_SELF; }
// Names a variable may carry: plain and prefixed names, and the operator
// words `and`, `or`, `div` and `mod`, which the lexer always marks as keywords.
inline bool is_variable_name_kind(uint32_t kind) {
  return is_name_kind(kind) || (kind >= XPATH_TOKEN_AND && kind <= XPATH_TOKEN_MOD);
}

// Heap copy of the token's text; NULL for an empty token or no memory.
char *token_to_string(const XPathToken &token);
// A heap copy of a name's text; an EQName's `{uri}` part is copied
// without the white space around the URI, so that the names compare as
// written with and without it.
char *name_copy(const char *text, size_t length);

// ---- Errors -------------------------------------------------------------

// Advances over a token of the expected kind, or reports `message` with the
// found token (thread text "%s (got %s)", state text "%s at line %d, column
// %d (got %s)"; at the end "%s" and "%s at EOF") and gives 0.
int consume_token(XPathParseState *state, uint32_t kind, const char *message);
// As consume_token for the plain name `word`.
int consume_word(XPathParseState *state, std::string_view word, const char *message);
// Reports an expectation that failed at the current token, as consume_token does.
void report_expected(XPathParseState *state, const char *message);
// Writes the state's error text unless one is already there.
void set_state_error(XPathParseState *state, const char *format, ...) __attribute__((format(printf, 2, 3)));

// ---- Grammar levels -----------------------------------------------------

XPathAstNode *parse_expr(XPathParseState *state);
XPathAstNode *parse_and_expr(XPathParseState *state);
XPathAstNode *parse_equality_expr(XPathParseState *state);
XPathAstNode *parse_relational_expr(XPathParseState *state);
XPathAstNode *parse_additive_expr(XPathParseState *state);
XPathAstNode *parse_multiplicative_expr(XPathParseState *state);
XPathAstNode *parse_union_expr(XPathParseState *state);
XPathAstNode *parse_arrow_expr(XPathParseState *state);
XPathAstNode *parse_unary_expr(XPathParseState *state);
XPathAstNode *parse_intersect_except_expr(XPathParseState *state);
XPathAstNode *parse_simple_map_expr(XPathParseState *state);
XPathAstNode *parse_path_expr(XPathParseState *state);
// The postfix expression that stands as a step after `/` or `//` (XPath 3.1
// §3.3.1: any primary, with its predicates, dynamic calls and lookups, which
// apply to what the primary gives for each context item); no path after it.
XPathAstNode *parse_postfix_step(XPathParseState *state);
XPathAstNode *parse_location_path(XPathParseState *state);
XPathAstNode *parse_relative_location_path(XPathParseState *state);
XPathAstNode *parse_step(XPathParseState *state);
XPathAstNode *parse_node_test(XPathParseState *state);
XPathAstNode *parse_postfix_ops(XPathParseState *state, XPathAstNode *expression);
XPathAstNode *parse_path_continuation(XPathParseState *state, XPathAstNode *expression);
// Position on the '(' after the name.
XPathAstNode *parse_function_call(XPathParseState *state, const char *name, size_t length);
// The arguments of a call after its '(' (the call may hold arguments
// already, as an arrow's first): the call, or the inline function a call
// with `?` placeholders becomes (XPath 3.1 §3.1.5.1). NULL (the call
// freed) on failure; `message` names a missing ')'.
XPathAstNode *parse_call_arguments(XPathParseState *state, XPathAstNode *call, const char *message);

// Primary forms.
XPathAstNode *parse_for_expr(XPathParseState *state);
XPathAstNode *parse_let_expr(XPathParseState *state);
// `[stable] order by` specifications: (key, flags) pairs appended to
// `target`. Flags: 1 descending, 2 empty least, 4 empty greatest.
bool parse_order_by(XPathParseState *state, XPathAstNode *target);
// A FLWOR expression of the query grammar, with the cursor on its first
// `for` or `let`.
XPathAstNode *parse_flwor_expr(XPathParseState *state);
// `for tumbling|sliding window` follows.
bool window_clause_follows(const XPathParseState *state);
XPathAstNode *parse_quantified_expr(XPathParseState *state);
XPathAstNode *parse_if_expr(XPathParseState *state);
XPathAstNode *parse_switch_expr(XPathParseState *state);
XPathAstNode *parse_typeswitch_expr(XPathParseState *state);
XPathAstNode *parse_try_catch_expr(XPathParseState *state);
XPathAstNode *parse_inline_function(XPathParseState *state);
XPathAstNode *parse_named_function_ref(XPathParseState *state);
// Node constructors: element, attribute, text, comment, processing
// instruction, document; position on the keyword.
XPathAstNode *parse_node_constructor(XPathParseState *state);
// A computed constructor's content is one expression: `element e {1, 2}`
// holds the sequence (1, 2), whose adjacent atomic values are joined by a
// blank. Moves two or more children into one sequence child; frees the
// node and answers NULL when memory runs out.
XPathAstNode *constructor_content_as_one(XPathAstNode *node);
// The only child of a one-member sequence, the sequence node freed.
XPathAstNode *constructor_content_unwrap(XPathAstNode *members);
XPathAstNode *parse_string_literal(const XPathToken &token, bool references);
XPathAstNode *parse_number_literal(const XPathToken &token);
// Heap text of a sequence type or NULL; `single_type` for the type of a
// cast, where a `*` or `+` before an operand is arithmetic.
char *parse_sequence_type(XPathParseState *state, bool single_type = false);

// Expressions separated by ',' up to the closing token, appended to `node`;
// none when the closing token follows at once. Consumes the closing token.
// On failure frees `node`, reports `message` when given, and gives false.
bool parse_member_list(XPathParseState *state, XPathAstNode *node, uint32_t closing, const char *message);
// Step nodes and node tests the parser makes itself.
XPathAstNode *make_step(const char *axis_name, XPathAxis axis, XPathAstNode *test);
// `$name` with the current token at the '$'.
XPathAstNode *parse_variable_reference(XPathParseState *state);
// Whether the tokens at the cursor open an element or attribute kind test
// (`element(`, `attribute(`, and their schema- forms); `attribute` when it
// is an attribute test.
bool element_kind_test_follows(const XPathParseState *state, bool *attribute = nullptr);
// Whether the tokens at the cursor open document-node( or namespace-node(.
bool document_or_namespace_test_follows(const XPathParseState *state);
// `{ Expr? }` (XPath 3.1 EnclosedExpr) with the current token its '{',
// appended to `node` as one child: the expression, a comma list as one
// sequence, `{}` the empty sequence. False when it does not parse (the
// caller frees `node`).
bool parse_enclosed_expr(XPathParseState *state, XPathAstNode *node);
// `(`: the empty sequence, a parenthesised expression or a sequence.
XPathAstNode *parse_parenthesized(XPathParseState *state);
// `expression?key` with the current token at the '?'; takes the expression.
XPathAstNode *parse_lookup(XPathParseState *state, XPathAstNode *expression);
XPathAstNode *make_node_type_test(const char *type);
XPathAstNode *make_descendant_or_self_step();
// Binary node over two operands; frees both when it cannot be made.
XPathAstNode *make_binary(XPathOperatorKind code, XPathAstNode *left, XPathAstNode *right);
// A node with one text copied from bytes; NULL when memory runs out.
XPathAstNode *make_named(uint32_t kind, const char *text, size_t length);
