// Inline functions and named function references.
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/front/declared_signature.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"
#include "xpath/front/sequence_type_match.h"

namespace {

constexpr uint64_t kMaxFunctionName = 127;

// `as sequence-type` after a parameter or a parameter list, into `type`
// (left NULL when none is written); false on a syntax error.
bool read_declared_type(XPathParseState *state, char **type) {
  *type = nullptr;
  if (!word_at(state, 0, "as")) return true;
  advance_token(state);
  *type = parse_sequence_type(state);
  if (*type == nullptr) return false;
  // A list type (xs:NMTOKENS) or an unknown name is no sequence type.
  if (std::string_view unknown = xpath_sequence_type_unknown_name(*type, false); !unknown.empty()) {
    set_state_error(state, "XPST0051: %.*s is not a known atomic type", int(unknown.size()), unknown.data());
    qv::rt_free(*type);
    *type = nullptr;
    return false;
  }
  return true;
}

// The declared types of a parameter list and its result, freed unless
// handed to the signature.
struct DeclaredTypes {
  static constexpr size_t kMax = 128;
  char *types[kMax + 1] = {};
  size_t count = 0;
  ~DeclaredTypes() {
    for (char *type : types) qv::rt_free(type);
  }
  // Reads the parameter's type, if any, into the next slot.
  bool read_parameter(XPathParseState *state) {
    char *type = nullptr;
    if (!read_declared_type(state, &type)) return false;
    if (count == kMax) {
      qv::rt_free(type);
      set_state_error(state, "XPST0003: an inline function declares more than %zu parameters", kMax);
      return false;
    }
    types[count++] = type;
    return true;
  }
  bool read_result(XPathParseState *state) { return read_declared_type(state, &types[count]); }
};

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
  DeclaredTypes declared;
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
      if (!declared.read_parameter(state)) return nullptr;
      if (kind_at(state) != XPATH_TOKEN_COMMA) break;
      advance_token(state);
    }
  }
  if (!consume_token(state, XPATH_TOKEN_RPAREN, nullptr) || !declared.read_result(state)) return nullptr;
  // The body is an enclosed expression: a comma list is one sequence.
  XPathAstNode *body = ast_operator_new(XPATH_OP_SEQUENCE);
  if (!body || !parse_enclosed_expr(state, body) || body->child_count != 1) {
    ast_node_free(body);
    return nullptr;
  }
  XPathAstNode *code = xpath_declared_signature(constructor_content_unwrap(body), declared.types, declared.count);
  XPathAstNode *function = ast_operator_new(XPATH_OP_INLINE_FUNCTION);
  if (function == nullptr || (function->text = parameters.release()) == nullptr) {
    ast_node_free(code);
    ast_node_free(function);
    return nullptr;
  }
  if (ast_node_append(function, code)) return function;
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
