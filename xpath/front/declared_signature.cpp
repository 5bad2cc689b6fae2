// Declared types of function parameters and results: the conversion
// expression of an atomic type, and the signature node that keeps the
// types beside the body.
#include "xpath/front/declared_signature.h"

#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/front/parse_state.h"
#include "xpath/front/parser_internal.h"
#include "xpath/front/sequence_type_match.h"

namespace {

using std::string_view;

#define QV_VALUE "$quorvel-declared-value"
#define QV_ITEM "$quorvel-declared-item"

// What an atomic item becomes before the check: the promotion the
// function conversion rules allow towards the target, if any.
const char *promotion(string_view target) {
  if (target == "xs:double")
    return " else if (" QV_ITEM " instance of xs:decimal or " QV_ITEM " instance of xs:float) then xs:double(" QV_ITEM
           ")";
  if (target == "xs:float") return " else if (" QV_ITEM " instance of xs:decimal) then xs:float(" QV_ITEM ")";
  if (target == "xs:string") return " else if (" QV_ITEM " instance of xs:anyURI) then xs:string(" QV_ITEM ")";
  return "";
}

// An atomic item type is a name without an argument list.
bool atomic_item_type(string_view item) {
  return !item.empty() && item.back() != ')' && item.find('(') == string_view::npos;
}

// The declared-type node of one type text (taken over; NULL for none),
// with the conversion of an atomic type when `convert` is set.
XPathAstNode *declared_type_node(char *type, bool convert) {
  XPathAstNode *node = ast_operator_new(XPATH_OP_DECLARED_TYPE);
  if (!node) {
    qv::rt_free(type);
    return nullptr;
  }
  node->text = type;
  char text[700];
  if (!convert || !type || !xpath_declared_conversion_text(type, text, sizeof text)) return node;
  bool out_of_memory = false;
  XPathAstNode *conversion = xpath_parse_text(text, std::strlen(text), nullptr, 0, &out_of_memory);
  // A type whose conversion does not parse (an unknown name) keeps only
  // its check, which then refuses every value the check cannot place.
  if (conversion && !ast_node_append(node, conversion)) out_of_memory = true;
  if (!out_of_memory) return node;
  ast_node_free(node);
  return nullptr;
}

}  // namespace

bool xpath_declared_conversion_text(string_view sequence_type, char *out, size_t size) {
  char occurrence = 0;
  string_view item = xpath_sequence_type_split(sequence_type, &occurrence);
  if (!atomic_item_type(item)) return false;
  // An untyped value for the union xs:numeric is cast to xs:double
  // (XPath 3.1 §3.1.5.2): "7" is the double 7, "beta" fails (FORG0001).
  const string_view target = item == "xs:numeric" ? string_view("xs:double") : item;
  int n = static_cast<int>(target.size());
  int written = 0;
  if (item == "xs:anyAtomicType" || item == "xs:untypedAtomic")
    written = std::snprintf(out, size, "data(" QV_VALUE ")");
  else
    written = std::snprintf(out, size,
                            "for " QV_ITEM " in data(" QV_VALUE ") return if (" QV_ITEM
                            " instance of xs:untypedAtomic) then " QV_ITEM " cast as %.*s%s else " QV_ITEM,
                            n, target.data(), promotion(item));
  return written > 0 && static_cast<size_t>(written) < size;
}

bool xpath_declared_type_allows_empty(string_view sequence_type) {
  char occurrence = 0;
  string_view item = xpath_sequence_type_split(sequence_type, &occurrence);
  return occurrence == '?' || occurrence == '*' || item == "empty-sequence()";
}

bool xpath_read_declared_type(const char *text, size_t length, char **type) {
  *type = nullptr;
  XPathParseState *state = xpath_parser_new(text, length);
  if (!state) return false;
  bool ok = true;
  if (kind_at(state) != XPATH_TOKEN_EOF) {
    ok = word_at(state, 0, "as");
    if (ok) {
      advance_token(state);
      *type = parse_sequence_type(state);
      ok = *type != nullptr && kind_at(state) == XPATH_TOKEN_EOF;
    }
  }
  xpath_parser_free(state);
  if (ok) return true;
  qv::rt_free(*type);
  *type = nullptr;
  return false;
}

XPathAstNode *xpath_declared_signature(XPathAstNode *body, char **types, size_t count) {
  bool declared = false;
  for (size_t i = 0; i <= count; ++i) declared = declared || types[i] != nullptr;
  if (!declared || !body) return body;
  XPathAstNode *signature = ast_operator_new(XPATH_OP_DECLARED_SIGNATURE);
  bool ok = ast_node_append(signature, body);  // frees the body when it fails
  for (size_t i = 0; i <= count; ++i) {
    char *type = types[i];
    types[i] = nullptr;
    if (ok) ok = ast_node_append(signature, declared_type_node(type, true));
    else qv::rt_free(type);
  }
  if (ok) return signature;
  ast_node_free(signature);
  return nullptr;
}

XPathAstNode *xpath_declared_binding(XPathAstNode *value, char *type) {
  if (!type || !value) {
    qv::rt_free(type);
    return value;
  }
  XPathAstNode *signature = ast_operator_new(XPATH_OP_DECLARED_SIGNATURE);
  if (!ast_node_append(signature, value)) {  // frees the value when it fails
    qv::rt_free(type);
    ast_node_free(signature);
    return nullptr;
  }
  if (ast_node_append(signature, declared_type_node(type, false))) return signature;
  ast_node_free(signature);
  return nullptr;
}
