// Sequence types after `instance of`, `cast as` and the like, and in
// function signatures: a name with an optional `()` and occurrence indicator.
#include "core/alloc.h"
#include "xpath/packed_text.h"
#include "xpath/parser_internal.h"

namespace {

constexpr uint64_t kMaxTypeName = 91;

// Tokens that can begin an operand: after one of them `*` and `+` are
// operators, not occurrence indicators.
bool begins_operand(uint32_t kind) {
  switch (kind) {
    case XPATH_TOKEN_SLASH:
    case XPATH_TOKEN_DOUBLE_SLASH:
    case XPATH_TOKEN_AT:
    case XPATH_TOKEN_DOT:
    case XPATH_TOKEN_DOUBLE_DOT:
    case XPATH_TOKEN_LPAREN:
    case XPATH_TOKEN_NCNAME:
    case XPATH_TOKEN_QNAME:
    case XPATH_TOKEN_STRING:
    case XPATH_TOKEN_NUMBER:
    case XPATH_TOKEN_MINUS:
    case XPATH_TOKEN_DOLLAR:
      return true;
    default:
      return is_node_type_kind(kind);
  }
}

}  // namespace

char *parse_sequence_type(XPathParseState *state) {
  const XPathToken &name = token_at(state);
  if (!(is_name_kind(name.kind) || is_node_type_kind(name.kind)) || name.length > kMaxTypeName) return nullptr;
  PackedText type;
  type.append(name.text, static_cast<size_t>(name.length));
  advance_token(state);
  if (kind_at(state) == XPATH_TOKEN_LPAREN) {
    if (kind_at(state, 1) != XPATH_TOKEN_RPAREN) return nullptr;
    advance_token(state, 2);
    type.append("()", 2);
  }
  uint32_t indicator = kind_at(state);
  if (indicator == XPATH_TOKEN_QUESTION ||
      ((indicator == XPATH_TOKEN_STAR || indicator == XPATH_TOKEN_PLUS) && !begins_operand(kind_at(state, 1)))) {
    type.append(token_at(state).text, 1);
    advance_token(state);
  }
  return type.release();
}
