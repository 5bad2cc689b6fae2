// Operator levels of the XPath grammar, loosest to tightest.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "core/errors/stack_guard.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"
#include "xpath/front/sequence_type_match.h"

namespace {

bool path_operand_follows(uint32_t kind);

// What may follow `eq`, `ne`, `lt`, `le`, `gt`, `ge` and `idiv` for them to
// be operators: the start of any operand (a square array constructor too),
// the end, a bracket or separator, a sign, or a brace.
bool value_operator_follows(const XPathParseState *state) {
  if (path_operand_follows(kind_at(state, 1))) return true;
  switch (kind_at(state, 1)) {
    case XPATH_TOKEN_LBRACKET:
    case XPATH_TOKEN_EOF:
    case XPATH_TOKEN_LPAREN:
    case XPATH_TOKEN_RPAREN:
    case XPATH_TOKEN_COMMA:
    case XPATH_TOKEN_STRING:
    case XPATH_TOKEN_NUMBER:
    case XPATH_TOKEN_PLUS:
    case XPATH_TOKEN_MINUS:
    case XPATH_TOKEN_DOLLAR:
    case XPATH_TOKEN_LBRACE:
    case XPATH_TOKEN_RBRACE:
      return true;
    case XPATH_TOKEN_NCNAME:
      if (kind_at(state, 2) == XPATH_TOKEN_LPAREN) return true;
      return kind_at(state, 2) == XPATH_TOKEN_COLON && kind_at(state, 3) == XPATH_TOKEN_NCNAME &&
             kind_at(state, 4) == XPATH_TOKEN_LPAREN;
    case XPATH_TOKEN_QNAME:
      return kind_at(state, 2) == XPATH_TOKEN_LPAREN;
    default:
      return false;
  }
}

// Tokens that start a path operand (a step, or a postfix expression over a
// primary: an array constructor `[`, a unary lookup `?`).
bool path_operand_follows(uint32_t kind) {
  switch (kind) {
    case XPATH_TOKEN_LBRACKET:
    case XPATH_TOKEN_QUESTION:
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
    case XPATH_TOKEN_STAR:
    case XPATH_TOKEN_DOLLAR:
      return true;
    default:
      return is_node_type_kind(kind) || is_axis_kind(kind);
  }
}

// What `union`, `intersect` and `except` need after them: a path operand
// or a sign (their operands are unary expressions).
bool set_operand_follows(uint32_t kind) {
  return kind == XPATH_TOKEN_PLUS || kind == XPATH_TOKEN_MINUS || path_operand_follows(kind);
}

// What `is` needs after it: the end, any operand start, a separator or a brace.
bool is_operator_follows(uint32_t kind) {
  switch (kind) {
    case XPATH_TOKEN_EOF:
    case XPATH_TOKEN_RPAREN:
    case XPATH_TOKEN_COMMA:
    case XPATH_TOKEN_PLUS:
    case XPATH_TOKEN_MINUS:
    case XPATH_TOKEN_LBRACE:
    case XPATH_TOKEN_RBRACE:
      return true;
    default:
      return path_operand_follows(kind);
  }
}

struct WordOperator {
  std::string_view word;
  XPathOperatorKind code;
};

constexpr WordOperator kValueComparisons[] = {
    {"eq", XPATH_OP_EQ}, {"ne", XPATH_OP_NE}, {"lt", XPATH_OP_LT},
    {"le", XPATH_OP_LE}, {"gt", XPATH_OP_GT}, {"ge", XPATH_OP_GE},
};

// Marks the code of a value comparison among relational operator codes.
constexpr int kValueComparisonBit = 0x100;

// Operator code of a relational operator at the current token, or -1.
int relational_operator(const XPathParseState *state) {
  switch (kind_at(state)) {
    case XPATH_TOKEN_LT: return XPATH_OP_LT;
    case XPATH_TOKEN_LE: return XPATH_OP_LE;
    case XPATH_TOKEN_GT: return XPATH_OP_GT;
    case XPATH_TOKEN_GE: return XPATH_OP_GE;
    case XPATH_TOKEN_PRECEDES: return XPATH_OP_PRECEDES;
    case XPATH_TOKEN_FOLLOWS: return XPATH_OP_FOLLOWS;
    case XPATH_TOKEN_NCNAME: break;
    default: return -1;
  }
  const XPathToken &token = token_at(state);
  if (token_is_word(token, "is")) return is_operator_follows(kind_at(state, 1)) ? int{XPATH_OP_IS} : -1;
  for (const WordOperator &op : kValueComparisons)
    if (token_view(token) == op.word)
      return value_operator_follows(state) ? static_cast<int>(op.code) | kValueComparisonBit : -1;
  return -1;
}

using Level = XPathAstNode *(*)(XPathParseState *);

bool is_comparison_code(int code) {
  code &= ~kValueComparisonBit;
  return (code >= int{XPATH_OP_EQ} && code <= int{XPATH_OP_GE}) || code == int{XPATH_OP_IS} ||
         code == int{XPATH_OP_PRECEDES} || code == int{XPATH_OP_FOLLOWS};
}

bool is_comparison_node(const XPathAstNode *node) {
  return node->kind == XPATH_AST_OPERATOR && is_comparison_code(static_cast<int>(ast_operator(node)));
}

// Left-associative chain of `operand` joined by the operators `pick` finds
// (it gives the code at the current token, or -1).
template <typename Pick>
XPathAstNode *parse_chain(XPathParseState *state, Level operand, Pick pick) {
  XPathAstNode *left = operand(state);
  while (left) {
    int code = pick(state);
    if (code < 0) break;
    const bool chained =
        is_comparison_code(code) && is_comparison_node(left) && state->comparison_end == state->position;
    advance_token(state);
    XPathAstNode *right = operand(state);
    if (!right) {
      ast_node_free(left);
      return nullptr;
    }
    left = make_binary(static_cast<XPathOperatorKind>(code & ~kValueComparisonBit), left, right);
    if (left && (code & kValueComparisonBit)) left->value_comparison = 1;
    if (left && is_comparison_code(code)) {
      left->chained_comparison = chained ? 1 : 0;
      state->comparison_end = state->position;
    }
  }
  return left;
}

// `and` expressions joined by `or`.
XPathAstNode *parse_or_chain(XPathParseState *state) {
  return parse_chain(state, parse_and_expr,
                     [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_OR ? int{XPATH_OP_OR} : -1; });
}

// An additive expression, or a range `a to b` of two.
XPathAstNode *parse_range_expr(XPathParseState *state) {
  XPathAstNode *left = parse_additive_expr(state);
  if (!left || !word_at(state, 0, "to")) return left;
  advance_token(state);
  XPathAstNode *right = parse_additive_expr(state);
  return right ? make_binary(XPATH_OP_RANGE, left, right) : (ast_node_free(left), nullptr);
}

// Range expressions joined by `||`.
XPathAstNode *parse_concat_expr(XPathParseState *state) {
  return parse_chain(state, parse_range_expr,
                     [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_CONCAT ? int{XPATH_OP_CONCAT} : -1; });
}

struct TypeOperator {
  std::string_view first;
  std::string_view second;
  XPathOperatorKind code;
};

constexpr TypeOperator kTypeOperators[] = {
    {"cast", "as", XPATH_OP_CAST_AS},
    {"castable", "as", XPATH_OP_CASTABLE_AS},
    {"treat", "as", XPATH_OP_TREAT_AS},
    {"instance", "of", XPATH_OP_INSTANCE_OF},
};

// The type operators bind tighter than arithmetic, each at most once and in
// this order: `cast as` over an arrow expression, then `castable as`,
// `treat as`, `instance of`.
XPathAstNode *parse_type_operators(XPathParseState *state) {
  XPathAstNode *node = parse_arrow_expr(state);
  for (const TypeOperator &op : kTypeOperators) {
    if (!node) return nullptr;
    if (!(word_at(state, 0, op.first) && word_at(state, 1, op.second))) continue;
    advance_token(state, 2);
    char *type = parse_sequence_type(state, op.code == XPATH_OP_CAST_AS || op.code == XPATH_OP_CASTABLE_AS);
    size_t length = type ? std::strlen(type) : 0;
    bool single_type = (op.code != XPATH_OP_CAST_AS && op.code != XPATH_OP_CASTABLE_AS) ||
                       (length > 0 && type[length - 1] != '*' && type[length - 1] != '+');
    XPathAstNode *typed = type && single_type ? ast_operator_new(op.code) : nullptr;
    if (!typed) {
      if (type && !single_type)
        set_state_error(state, "XPST0003: the type of '%.*s %.*s' allows at most one item", int(op.first.size()),
                        op.first.data(), int(op.second.size()), op.second.data());
      qv::rt_free(type);
      ast_node_free(node);
      return nullptr;
    }
    bool cast = op.code == XPATH_OP_CAST_AS || op.code == XPATH_OP_CASTABLE_AS;
    if (std::string_view unknown = xpath_sequence_type_unknown_name(type, cast); !unknown.empty()) {
      set_state_error(state, "XPST0051: %.*s is not a known atomic type", int(unknown.size()), unknown.data());
      qv::rt_free(type);
      ast_node_free(typed);
      ast_node_free(node);
      return nullptr;
    }
    if (cast) {
      // XPath 3.1 §3.14.2: the target is a generalized atomic type other
      // than the abstract xs:NOTATION and xs:anyAtomicType.
      char occurrence = 0;
      std::string_view target = xpath_sequence_type_split(type, &occurrence);
      if (const char *code = xpath_cast_target_error(target)) {
        set_state_error(state, "%s: %.*s is no type to cast to", code, int(target.size()), target.data());
        qv::rt_free(type);
        ast_node_free(typed);
        ast_node_free(node);
        return nullptr;
      }
    }
    typed->text = type;
    if (!ast_node_append(typed, node)) {
      ast_node_free(typed);
      return nullptr;
    }
    node = typed;
  }
  return node;
}

// Entering one more level of nesting; false (with the message) past the limit.
// The configured limit counts levels; the thread's stack may hold fewer.
bool enter_nesting(XPathParseState *state, int32_t levels) {
  state->depth += levels;
  bool counted = state->depth <= state->max_depth;
  if (counted && qv::stack_left()) return true;
  const XPathToken &token = token_at(state);
  qv::set_last_error(token.line, token.column, "XPath expression nested too deeply");
  if (counted)
    set_state_error(state, "XPath expression nested too deeply for the thread's stack (%d levels) at line %d, column %d",
                    state->depth, token.line, token.column);
  else
    set_state_error(state, "XPath expression nested deeper than %d levels at line %d, column %d", state->max_depth,
                    token.line, token.column);
  return false;
}

}  // namespace

XPathAstNode *parse_expr(XPathParseState *state) {
  XPathAstNode *tree = enter_nesting(state, 1) ? parse_or_chain(state) : nullptr;
  state->depth -= 1;
  return tree;
}

XPathAstNode *parse_and_expr(XPathParseState *state) {
  return parse_chain(state, parse_equality_expr,
                     [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_AND ? int{XPATH_OP_AND} : -1; });
}

XPathAstNode *parse_equality_expr(XPathParseState *state) {
  return parse_chain(state, parse_relational_expr, [](XPathParseState *s) {
    switch (kind_at(s)) {
      case XPATH_TOKEN_EQUALS: return int{XPATH_OP_EQ};
      case XPATH_TOKEN_NOT_EQUALS: return int{XPATH_OP_NE};
      default: return -1;
    }
  });
}

XPathAstNode *parse_relational_expr(XPathParseState *state) {
  return parse_chain(state, parse_concat_expr, relational_operator);
}

XPathAstNode *parse_additive_expr(XPathParseState *state) {
  return parse_chain(state, parse_multiplicative_expr, [](XPathParseState *s) {
    switch (kind_at(s)) {
      case XPATH_TOKEN_PLUS: return int{XPATH_OP_PLUS};
      case XPATH_TOKEN_MINUS: return int{XPATH_OP_MINUS};
      default: return -1;
    }
  });
}

XPathAstNode *parse_multiplicative_expr(XPathParseState *state) {
  return parse_chain(state, parse_union_expr, [](XPathParseState *s) {
    switch (kind_at(s)) {
      case XPATH_TOKEN_STAR: return int{XPATH_OP_MULTIPLY};
      case XPATH_TOKEN_DIV: return int{XPATH_OP_DIV};
      case XPATH_TOKEN_MOD: return int{XPATH_OP_MOD};
      case XPATH_TOKEN_NCNAME:
        return word_at(s, 0, "idiv") && value_operator_follows(s) ? int{XPATH_OP_IDIV} : -1;
      default: return -1;
    }
  });
}

// Intersect/except expressions joined by `|` or `union`.
XPathAstNode *parse_union_expr(XPathParseState *state) {
  return parse_chain(state, parse_intersect_except_expr, [](XPathParseState *s) {
    if (kind_at(s) == XPATH_TOKEN_PIPE) return int{XPATH_OP_UNION};
    return word_at(s, 0, "union") && set_operand_follows(kind_at(s, 1)) ? int{XPATH_OP_UNION} : -1;
  });
}

// Past this many arrows, a chain's steps become the bindings of one `let`
// (`let $#arrow := x, $#arrow := f($#arrow), ... return $#arrow`): a let runs
// its bindings as a loop, where calls nested in calls would recurse once per
// step. The name cannot be written in an expression, so it hides nothing.
constexpr int kNestedArrows = 32;
constexpr std::string_view kArrowVariable = "#arrow";

// `$f(args)` or `(expression)(args)` after `=>`: a dynamic call with `first`
// (taken) as its first argument.
XPathAstNode *parse_arrow_dynamic_call(XPathParseState *state, XPathAstNode *first) {
  XPathAstNode *target =
      kind_at(state) == XPATH_TOKEN_DOLLAR ? parse_variable_reference(state) : parse_parenthesized(state);
  XPathAstNode *call = target ? ast_operator_new(XPATH_OP_DYNAMIC_CALL) : nullptr;
  if (!ast_node_append(call, target)) {
    ast_node_free(call);
    ast_node_free(first);
    return nullptr;
  }
  if (!ast_node_append(call, first) ||
      !consume_token(state, XPATH_TOKEN_LPAREN, "Expected '(' after arrow function expression")) {
    ast_node_free(call);
    return nullptr;
  }
  return parse_call_arguments(state, call, "Expected ')' after arrow arguments");
}

// `f(args)` after `=>`, with `first` (taken) as its first argument.
XPathAstNode *parse_arrow_call(XPathParseState *state, XPathAstNode *first) {
  if (kind_at(state) == XPATH_TOKEN_DOLLAR || kind_at(state) == XPATH_TOKEN_LPAREN)
    return parse_arrow_dynamic_call(state, first);
  const XPathToken &name = token_at(state);
  if (!is_name_kind(name.kind)) {
    report_expected(state, "Expected function name after '=>'");
    ast_node_free(first);
    return nullptr;
  }
  XPathAstNode *call = make_named(XPATH_AST_FUNCTION_CALL, name.text, static_cast<size_t>(name.length));
  advance_token(state);
  if (!call) {
    ast_node_free(first);
    return nullptr;
  }
  if (!ast_node_append(call, first) ||
      !consume_token(state, XPATH_TOKEN_LPAREN, "Expected '(' after arrow function name")) {
    ast_node_free(call);
    return nullptr;
  }
  return parse_call_arguments(state, call, "Expected ')' after arrow arguments");
}

XPathAstNode *arrow_variable() {
  return make_named(XPATH_AST_VARIABLE, kArrowVariable.data(), kArrowVariable.size());
}

// Binds one more step of a long arrow chain in `steps`; false (with `step`
// freed) when memory runs out.
bool add_arrow_step(XPathAstNode *steps, PackedText &names, XPathAstNode *step) {
  bool named = (names.size() == 0 || names.append(" ", 1)) && names.append(kArrowVariable.data(), kArrowVariable.size());
  if (!named) {
    ast_node_free(step);
    return false;
  }
  return ast_node_append(steps, step);
}

// A unary expression followed by any number of `=> f(args)`: the expression
// so far becomes each call's first argument.
XPathAstNode *parse_arrow_expr(XPathParseState *state) {
  XPathAstNode *node = parse_unary_expr(state);
  XPathAstNode *steps = nullptr;  // the let of a long chain
  PackedText names;
  for (int arrows = 0; node && kind_at(state) == XPATH_TOKEN_ARROW; ++arrows) {
    advance_token(state);
    if (arrows == kNestedArrows) {
      steps = ast_operator_new(XPATH_OP_LET);
      bool bound = steps ? add_arrow_step(steps, names, node) : (ast_node_free(node), false);
      node = bound ? arrow_variable() : nullptr;
      if (!node) break;
    } else if (steps) {
      node = arrow_variable();
      if (!node) break;
    }
    node = parse_arrow_call(state, node);
    if (steps && node && !add_arrow_step(steps, names, node)) node = nullptr;
  }
  if (!steps) return node;
  if (node && ast_node_append(steps, arrow_variable()) && (steps->text = names.release())) return steps;
  ast_node_free(steps);
  return nullptr;
}

// Leading `+` signs make no node; each `-` wraps what follows in a negation.
// The signs are counted rather than recursed over, and each counts as one
// level of nesting. Unary plus still takes a numeric operand (an array
// atomized, a string refused): signs with a plus among them before any
// operand but a number literal keep two more negations, which check the
// operand and give back its value and type.
XPathAstNode *parse_unary_expr(XPathParseState *state) {
  int32_t negations = 0;
  bool plus = false;
  for (;; advance_token(state)) {
    if (kind_at(state) == XPATH_TOKEN_MINUS)
      ++negations;
    else if (kind_at(state) == XPATH_TOKEN_PLUS)
      plus = true;
    else
      break;
  }
  XPathAstNode *node = enter_nesting(state, negations) ? parse_simple_map_expr(state) : nullptr;
  // XPath 1.0 reads `-a | b` as the negation of a union; a negated number can
  // never be a union operand, so that reading takes nothing from later versions.
  while (node && negations > 0 && kind_at(state) == XPATH_TOKEN_PIPE) {
    advance_token(state);
    XPathAstNode *right = parse_intersect_except_expr(state);
    node = right ? make_binary(XPATH_OP_UNION, node, right) : (ast_node_free(node), nullptr);
  }
  const int32_t checks = plus && node != nullptr && node->kind != XPATH_AST_NUMBER ? 2 : 0;
  for (int32_t i = 0; node && i < negations + checks; ++i) {
    XPathAstNode *negation = ast_operator_new(XPATH_OP_NEGATE);
    node = ast_node_append(negation, node) ? negation : (ast_node_free(negation), nullptr);
  }
  state->depth -= negations;
  return node;
}

XPathAstNode *parse_intersect_except_expr(XPathParseState *state) {
  return parse_chain(state, parse_type_operators, [](XPathParseState *s) {
    if (kind_at(s) != XPATH_TOKEN_NCNAME || !set_operand_follows(kind_at(s, 1))) return -1;
    if (word_at(s, 0, "intersect")) return int{XPATH_OP_INTERSECT};
    if (word_at(s, 0, "except")) return int{XPATH_OP_EXCEPT};
    return -1;
  });
}

XPathAstNode *parse_simple_map_expr(XPathParseState *state) {
  return parse_chain(state, parse_path_expr,
                     [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_BANG ? int{XPATH_OP_SIMPLE_MAP} : -1; });
}
