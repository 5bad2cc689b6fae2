// Sequence types after `instance of`, `cast as` and the like, and in
// function signatures, kept as compact text: names, parentheses, commas,
// occurrence indicators and ` as ` before a function test's result type,
// e.g. `map(xs:string,array(xs:integer*))?` or `function(item()) as xs:int`.
// Nesting is read with a depth counter, never by recursion.
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"

namespace {

constexpr uint64_t kMaxTypeText = 512;
constexpr int kMaxTypeDepth = 32;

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

// A `*` or `+` after a sequence type is its occurrence indicator, whatever
// follows (`2 treat as xs:integer * 3` is no product); after the single
// type of a cast, which takes none, one before an operand is arithmetic.
bool occurrence_at(XPathParseState *state, int depth, bool single_type) {
  uint32_t kind = kind_at(state);
  if (kind == XPATH_TOKEN_QUESTION) return true;
  if (kind != XPATH_TOKEN_STAR && kind != XPATH_TOKEN_PLUS) return false;
  return depth > 0 || !single_type || !begins_operand(kind_at(state, 1));
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// The arguments of every map(...) and array(...) test in a type text have
// the shapes XPath 3.1 §2.5.6 allows: map(*) or map(K, T) with K an atomic
// type name without occurrence indicator, array(*) or array(T).
bool container_tests_well_formed(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (at > 0 && name_char(text[at - 1])) continue;
    const bool map = text.substr(at, 4) == "map(";
    if (!map && text.substr(at, 6) != "array(") continue;
    const size_t open = at + (map ? 3 : 5);
    size_t commas = 0, first_comma = 0, close = open + 1;
    for (int depth = 0; close < text.size(); ++close) {
      const char c = text[close];
      if (c == '(') ++depth;
      else if (c == ')' && depth-- == 0) break;
      else if (c == ',' && depth == 0 && commas++ == 0) first_comma = close;
    }
    if (close >= text.size()) return false;
    const std::string_view args = text.substr(open + 1, close - open - 1);
    if (args == "*") continue;
    if (!map) {
      if (commas != 0 || args.empty()) return false;
      continue;
    }
    if (commas != 1) return false;
    const std::string_view key = text.substr(open + 1, first_comma - open - 1);
    for (char c : key)
      if (!name_char(c)) return false;
    if (key.empty()) return false;
  }
  return true;
}

}  // namespace

char *parse_sequence_type(XPathParseState *state, bool single_type) {
  PackedText type;
  int depth = 0;
  uint64_t function_groups = 0;  // bit d: the group opened at depth d is a function test
  for (;;) {
    // One item type: a parenthesised type, or a name with its argument list.
    const XPathToken &name = token_at(state);
    if (name.kind == XPATH_TOKEN_LPAREN) {
      if (++depth > kMaxTypeDepth) return nullptr;
      function_groups &= ~(uint64_t{1} << depth);
      type.append('(');
      advance_token(state);
      continue;
    }
    bool star = name.kind == XPATH_TOKEN_STAR && depth > 0;
    // Inside a test the operator words are names: element(div), attribute(mod).
    bool word = depth > 0 && is_variable_name_kind(name.kind);
    if (!(is_name_kind(name.kind) || is_node_type_kind(name.kind) || star || word)) return nullptr;
    bool function_test = token_is_word(name, "function");
    type.append(name.text, static_cast<size_t>(name.length));
    advance_token(state);
    if (!star && kind_at(state) == XPATH_TOKEN_LPAREN) {
      if (++depth > kMaxTypeDepth) return nullptr;
      if (function_test) function_groups |= uint64_t{1} << depth;
      else function_groups &= ~(uint64_t{1} << depth);
      type.append('(');
      advance_token(state);
      if (kind_at(state) != XPATH_TOKEN_RPAREN) continue;
    }
    // After an item type: its occurrence, closing parentheses, a comma
    // before the next argument, or ` as ` before a function's result type.
    bool next_item = false;
    while (!next_item) {
      if (occurrence_at(state, depth, single_type)) {
        type.append(token_at(state).text, 1);
        advance_token(state);
      }
      uint32_t kind = kind_at(state);
      if (depth > 0 && kind == XPATH_TOKEN_RPAREN) {
        bool closes_function = (function_groups >> depth) & 1;
        --depth;
        type.append(')');
        advance_token(state);
        if (closes_function && word_at(state, 0, "as")) {
          type.append(" as ", 4);
          advance_token(state);
          next_item = true;
        }
      } else if (depth > 0 && kind == XPATH_TOKEN_COMMA) {
        type.append(',');
        advance_token(state);
        next_item = true;
      } else if (depth == 0) {
        if (type.failed() || type.size() > kMaxTypeText) return nullptr;
        if (!container_tests_well_formed(std::string_view(type.data(), type.size()))) {
          set_state_error(state, "XPST0003: a map test takes * or a key type and a value type, an array test * or "
                                 "one member type");
          return nullptr;
        }
        return type.release();
      } else {
        return nullptr;
      }
    }
  }
}
