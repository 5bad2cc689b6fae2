// switch and typeswitch.
#include "core/memory/alloc.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"

namespace {

// `keyword ( operand )`: a node of the code holding the operand.
XPathAstNode *parse_operand_head(XPathParseState *state, XPathOperatorKind code, const char *message) {
  // Skips both tokens unseen, so the caller must have checked for the keyword and the '('. The
  // operand becomes child 0 of the node.
  advance_token(state, 2);  // the keyword and `(`
  XPathAstNode *node = ast_operator_new(code);
  if (node && ast_node_append(node, parse_expr(state)) && consume_token(state, XPATH_TOKEN_RPAREN, message))
    return node;
  ast_node_free(node);
  return nullptr;
}

// The values of one switch case: `case v` repeated; several become a sequence.
XPathAstNode *parse_case_values(XPathParseState *state) {
  advance_token(state);  // `case`
  XPathAstNode *first = parse_expr(state);
  // A single value is returned bare, several as one sequence, so a case adds exactly one child for
  // its values: `case 1 case 2 return` gives the sequence (1, 2).
  if (!first || !word_at(state, 0, "case")) return first;
  XPathAstNode *values = ast_operator_new(XPATH_OP_SEQUENCE);
  if (!ast_node_append(values, first)) {
    ast_node_free(values);
    return nullptr;
  }
  while (word_at(state, 0, "case")) {
    advance_token(state);
    if (!ast_node_append(values, parse_expr(state))) {
      ast_node_free(values);
      return nullptr;
    }
  }
  return values;
}

// The type of a typeswitch case: names, prefixed names and node-type
// keywords, a name's `(...)` with an optional name or `*`, and a name after
// collected text joined by a colon. Ends at `return` or any other token.
bool parse_case_type(XPathParseState *state, PackedText &type) {
  // Earlier cases are already packed in the same text, so "nothing collected yet" means the size
  // at entry and not zero.
  size_t start = type.size();
  for (;;) {
    const XPathToken &token = token_at(state);
    // `return` is lexed as a plain name and would otherwise be swallowed as part of the type.
    if (!(is_name_kind(token.kind) || is_node_type_kind(token.kind)) || token_is_word(token, "return")) break;
    if (type.size() > start) type.append(':');
    type.append(token.text, static_cast<size_t>(token.length));
    advance_token(state);
    if (kind_at(state) != XPATH_TOKEN_LPAREN) continue;
    advance_token(state);
    type.append('(');
    const XPathToken &argument = token_at(state);
    // The argument is optional and there is at most one: `item()` packs as it stands, `element(a)`
    // keeps the a, and a comma after it makes the case fail.
    if (is_name_kind(argument.kind) || argument.kind == XPATH_TOKEN_STAR) {
      type.append(argument.text, static_cast<size_t>(argument.length));
      advance_token(state);
    }
    if (kind_at(state) != XPATH_TOKEN_RPAREN) return false;
    advance_token(state);
    type.append(')');
  }
  // An empty type is refused, which keeps two separators in a row free as the mark of the default.
  // Failed appends are not tested one by one but caught here.
  return type.size() > start && !type.failed();
}

// One typeswitch case: `case [$v as] type return result`, packed into `text`.
bool parse_typeswitch_case(XPathParseState *state, XPathAstNode *node, PackedText &text, bool first) {
  advance_token(state);  // `case`
  // \x01 separates cases and \x02 ends a variable name. `case $v as xs:integer return 1 case
  // xs:string return 2` packs as v, \x02, xs:integer, \x01, xs:string.
  if (!first) text.append('\x01');
  if (kind_at(state) == XPATH_TOKEN_DOLLAR) {
    // All three tokens are checked before the cursor skips them.
    if (!is_variable_name_kind(kind_at(state, 1)) || !word_at(state, 2, "as")) return false;
    const XPathToken &name = token_at(state, 1);
    text.append(name.text, static_cast<size_t>(name.length));
    text.append('\x02');
    advance_token(state, 3);
  }
  // Each case adds one packed entry and one child, so the nth entry belongs to the nth child after
  // the operand; both must stay in step.
  return parse_case_type(state, text) && consume_word(state, "return", nullptr) &&
         ast_node_append(node, parse_expr(state));
}

}  // namespace

XPathAstNode *parse_switch_expr(XPathParseState *state) {
  // Children run operand, then a values and result pair for each case, then the default's result:
  // two cases make 2 * 2 + 2 = 6. Only the `default` branch returns a node, so a switch without
  // one ends in an error.
  XPathAstNode *node = parse_operand_head(state, XPATH_OP_SWITCH, "Expected ')' after switch operand");
  while (node) {
    if (word_at(state, 0, "case")) {
      if (!ast_node_append(node, parse_case_values(state)) ||
          !consume_word(state, "return", "Expected 'return' after switch case") ||
          !ast_node_append(node, parse_expr(state)))
        break;
    } else if (word_at(state, 0, "default")) {
      advance_token(state);
      // The text marks the finished node; if its copy cannot be allocated, the whole node is freed
      // like any other failure.
      if (!consume_word(state, "return", "Expected 'return' after switch default") ||
          !ast_node_append(node, parse_expr(state)) || !(node->text = qv::rt_strdup("__switch_default")))
        break;
      return node;
    } else {
      report_expected(state, "Expected 'case' or 'default' in switch");
      break;
    }
  }
  ast_node_free(node);
  return nullptr;
}

XPathAstNode *parse_typeswitch_expr(XPathParseState *state) {
  XPathAstNode *node = parse_operand_head(state, XPATH_OP_TYPESWITCH, nullptr);
  PackedText text;
  bool first = true;
  while (node && word_at(state, 0, "case")) {
    if (!parse_typeswitch_case(state, node, text, first)) {
      ast_node_free(node);
      return nullptr;
    }
    first = false;
  }
  // `first` is still true when no case was read, so a typeswitch needs at least one case as well
  // as a default.
  if (node && !first && word_at(state, 0, "default") && word_at(state, 1, "return")) {
    advance_token(state, 2);
    // The default's entry has no type, only the two separators; the length is passed explicitly.
    text.append("\x01\x01", 2);
    // The packed text moves to the node only after the last child is in place.
    if (ast_node_append(node, parse_expr(state)) && (node->text = text.release())) return node;
  }
  ast_node_free(node);
  return nullptr;
}
