// Inline functions and named function references.
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"

namespace {

constexpr uint64_t kMaxFunctionName = 127;

// `as sequence-type` after a parameter list or a parameter: read and discarded.
bool skip_declared_type(XPathParseState *state) {
  if (!word_at(state, 0, "as")) return true;
  advance_token(state);
  char *type = parse_sequence_type(state);
  qv::rt_free(type);
  return type != nullptr;
}

// Whether the parameter list so far (names joined by \x01) holds the name.
bool names_parameter(const PackedText &parameters, std::string_view name) {
  std::string_view rest(parameters.data(), parameters.size());
  while (!rest.empty()) {
    size_t end = rest.find('\x01');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

XPathAstNode *parse_inline_function(XPathParseState *state) {
  advance_token(state, 2);  // `function` and `(`
  PackedText parameters;
  if (kind_at(state) != XPATH_TOKEN_RPAREN) {
    for (;;) {
      if (kind_at(state) != XPATH_TOKEN_DOLLAR || !is_variable_name_kind(kind_at(state, 1))) return nullptr;
      const XPathToken &name = token_at(state, 1);
      if (names_parameter(parameters, std::string_view(name.text, static_cast<size_t>(name.length)))) {
        set_state_error(state, "XQST0039: the parameter $%.*s is declared twice at line %d, column %d",
                        int(name.length), name.text, name.line, name.column);
        return nullptr;
      }
      if (parameters.size()) parameters.append('\x01');
      parameters.append(name.text, static_cast<size_t>(name.length));
      advance_token(state, 2);
      if (!skip_declared_type(state)) return nullptr;
      if (kind_at(state) != XPATH_TOKEN_COMMA) break;
      advance_token(state);
    }
  }
  if (!consume_token(state, XPATH_TOKEN_RPAREN, nullptr) || !skip_declared_type(state) ||
      !consume_token(state, XPATH_TOKEN_LBRACE, nullptr))
    return nullptr;
  XPathAstNode *function = ast_operator_new(XPATH_OP_INLINE_FUNCTION);
  if (function && (function->text = parameters.release()) && ast_node_append(function, parse_expr(state)) &&
      consume_token(state, XPATH_TOKEN_RBRACE, nullptr))
    return function;
  ast_node_free(function);
  return nullptr;
}

XPathAstNode *parse_named_function_ref(XPathParseState *state) {
  const XPathToken &name = token_at(state);
  const XPathToken &arity = token_at(state, 2);
  if (name.length > kMaxFunctionName || arity.kind != XPATH_TOKEN_NUMBER) return nullptr;
  advance_token(state, 3);
  PackedText text;
  text.append(name.text, static_cast<size_t>(name.length));
  text.append('#');
  text.append(arity.text, static_cast<size_t>(arity.length));
  XPathAstNode *reference = ast_operator_new(XPATH_OP_NAMED_FUNCTION_REF);
  if (reference && !(reference->text = text.release())) {
    ast_node_free(reference);
    return nullptr;
  }
  return reference;
}
