// Operator levels of the XPath grammar, loosest to tightest.
#include "core/alloc.h"
#include "core/last_error.h"
#include "core/stack_guard.h"
#include "xpath/parser_internal.h"

namespace {

// Parses XPath operator expressions by recursive descent, with loose levels calling tighter ones
// for their operands. Most levels give parse_chain an operand parser and a small function that
// recognises their operators, while ranges, type operators, signs and arrows have code of their
// own. Word operators such as `eq` or `except` arrive as ordinary names, so the tokens after them
// decide whether they are operators. The nesting depth lives in the shared parse state, and
// whoever raises it must lower it again. A null node means that parsing failed.
bool path_operand_follows(uint32_t kind);

// What may follow `eq`, `ne`, `lt`, `le`, `gt`, `ge` and `idiv` for them to
// be operators: the start of any operand, the end, a bracket or separator, a
// sign, or a brace.
bool value_operator_follows(const XPathParseState *state) {
  if (path_operand_follows(kind_at(state, 1))) return true;
  switch (kind_at(state, 1)) {
    // The end or a closing bracket is accepted too, so in `a eq` the word is still taken as an
    // operator and parse_chain goes on to ask for the right operand.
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

// Tokens that start a path operand: what `intersect` and `except` need after them.
bool path_operand_follows(uint32_t kind) {
  // Signs are absent because the operands of `intersect` and `except` come from
  // parse_simple_map_expr, which lies below parse_unary_expr, where leading signs are consumed.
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
    case XPATH_TOKEN_STAR:
    case XPATH_TOKEN_DOLLAR:
      return true;
    default:
      return is_node_type_kind(kind) || is_axis_kind(kind);
  }
}

// What `is` needs after it: the end, any operand start, a separator or a brace.
bool is_operator_follows(uint32_t kind) {
  // Signs are accepted here, unlike in path_operand_follows, since the right operand of `is` is
  // parsed at a looser level that allows them.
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

// Each word shares its code with the matching symbol, so `eq` and `=` both give XPATH_OP_EQ.
// relational_operator adds kValueComparisonBit to keep the two forms apart.
constexpr WordOperator kValueComparisons[] = {
    {"eq", XPATH_OP_EQ}, {"ne", XPATH_OP_NE}, {"lt", XPATH_OP_LT},
    {"le", XPATH_OP_LE}, {"gt", XPATH_OP_GT}, {"ge", XPATH_OP_GE},
};

// Marks the code of a value comparison among relational operator codes.
constexpr int kValueComparisonBit = 0x100;

// Operator code of a relational operator at the current token, or -1.
int relational_operator(const XPathParseState *state) {
  // All six value comparison words are picked up here, `eq` and `ne` included, so they bind
  // tighter than `=` and `!=`: `a = b eq c` is read as `a = (b eq c)`.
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
  // When the lookahead fails, -1 ends the chain with the name still unconsumed, and the caller
  // decides what it means.
  if (token_is_word(token, "is")) return is_operator_follows(kind_at(state, 1)) ? int{XPATH_OP_IS} : -1;
  for (const WordOperator &op : kValueComparisons)
    if (token_view(token) == op.word)
      return value_operator_follows(state) ? static_cast<int>(op.code) | kValueComparisonBit : -1;
  return -1;
}

using Level = XPathAstNode *(*)(XPathParseState *);

// Left-associative chain of `operand` joined by the operators `pick` finds
// (it gives the code at the current token, or -1).
template <typename Pick>
XPathAstNode *parse_chain(XPathParseState *state, Level operand, Pick pick) {
  XPathAstNode *left = operand(state);
  // Each round makes the tree so far the left child of a new node, so `a - b - c` grows from a to
  // (a - b) to ((a - b) - c). The operator token is consumed only after pick has accepted it. A
  // null from make_binary ends the loop and becomes the result.
  while (left) {
    int code = pick(state);
    if (code < 0) break;
    advance_token(state);
    XPathAstNode *right = operand(state);
    if (!right) {
      ast_node_free(left);
      return nullptr;
    }
    // The mark bit is stripped before the code is stored, which requires that no operator code
    // uses 0x100 itself. `a eq b` arrives as XPATH_OP_EQ | 0x100 and becomes an XPATH_OP_EQ node
    // with value_comparison set to 1.
    left = make_binary(static_cast<XPathOperatorKind>(code & ~kValueComparisonBit), left, right);
    if (left && (code & kValueComparisonBit)) left->value_comparison = 1;
  }
  return left;
}

// `and` expressions joined by `or`.
XPathAstNode *parse_or_chain(XPathParseState *state) {
  return parse_chain(state, parse_and_expr,
                     [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_OR ? int{XPATH_OP_OR} : -1; });
}

// Additive expressions joined by `||`.
XPathAstNode *parse_concat_expr(XPathParseState *state) {
  return parse_chain(state, parse_additive_expr,
                     [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_CONCAT ? int{XPATH_OP_CONCAT} : -1; });
}

// A row stands for exactly two tokens: parse_expr matches both words, and parse_type_operator then
// skips the pair.
struct TypeOperator {
  std::string_view first;
  std::string_view second;
  XPathOperatorKind code;
};

constexpr TypeOperator kTypeOperators[] = {
    {"instance", "of", XPATH_OP_INSTANCE_OF},
    {"castable", "as", XPATH_OP_CASTABLE_AS},
    {"cast", "as", XPATH_OP_CAST_AS},
    {"treat", "as", XPATH_OP_TREAT_AS},
};

// `instance of`, `castable as`, `cast as`, `treat as` with their sequence
// type, then any `+`, `-`, `*` chain over the result.
XPathAstNode *parse_type_operator(XPathParseState *state, XPathAstNode *left, XPathOperatorKind code) {
  advance_token(state, 2);
  char *type = parse_sequence_type(state);
  // No node is made without a type, so the single failure branch covers a bad type and a failed
  // allocation. It also frees left, which this function has taken over.
  XPathAstNode *node = type ? ast_operator_new(code) : nullptr;
  if (!node) {
    qv::rt_free(type);
    ast_node_free(left);
    return nullptr;
  }
  // From here on the node carries the type text, so later failures free only the node.
  node->text = type;
  if (!ast_node_append(node, left)) {
    ast_node_free(node);
    return nullptr;
  }
  for (;;) {
    XPathOperatorKind arithmetic;
    switch (kind_at(state)) {
      case XPATH_TOKEN_PLUS: arithmetic = XPATH_OP_PLUS; break;
      case XPATH_TOKEN_MINUS: arithmetic = XPATH_OP_MINUS; break;
      case XPATH_TOKEN_STAR: arithmetic = XPATH_OP_MULTIPLY; break;
      default: return node;
    }
    advance_token(state);
    XPathAstNode *right = parse_or_chain(state);
    if (!right) {
      ast_node_free(node);
      return nullptr;
    }
    node = make_binary(arithmetic, node, right);
    if (!node) return nullptr;
  }
}

// Entering one more level of nesting; false (with the message) past the limit.
// The configured limit counts levels; the thread's stack may hold fewer.
bool enter_nesting(XPathParseState *state, int32_t levels) {
  // The levels are added even when the answer is false, so the caller must subtract the same
  // number either way.
  state->depth += levels;
  // The limit itself is still allowed: with max_depth 100, level 100 passes and level 101 fails.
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
  // Each nested call of parse_expr costs one level, which bounds recursion through bracketed
  // subexpressions.
  XPathAstNode *left = enter_nesting(state, 1) ? parse_or_chain(state) : nullptr;
  // At most one `to` is taken per call; a second one stays unconsumed for the caller.
  if (left && word_at(state, 0, "to")) {
    advance_token(state);
    XPathAstNode *right = parse_or_chain(state);
    left = right ? make_binary(XPATH_OP_RANGE, left, right) : (ast_node_free(left), nullptr);
  } else if (left && kind_at(state) == XPATH_TOKEN_NCNAME) {
    // These words are ordinary names, so both must match. Otherwise left is returned as it is and
    // the name is left for the caller.
    for (const TypeOperator &op : kTypeOperators) {
      if (word_at(state, 0, op.first) && word_at(state, 1, op.second)) {
        left = parse_type_operator(state, left, op.code);
        break;
      }
    }
  }
  // Runs on failure as well, matching the level that enter_nesting added whatever its answer was.
  state->depth -= 1;
  return left;
}

// Binds tighter than `or`: in `a or b and c`, the call for the right operand of `or` consumes `b
// and c` whole.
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

// The right operand is a whole multiplicative expression, so `1 + 2 * 3` builds the product first
// and adds 1 to it.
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
  return parse_chain(state, parse_unary_expr, [](XPathParseState *s) {
    switch (kind_at(s)) {
      // A `*` seen here follows a complete operand, so it is a multiplication and not a name
      // wildcard.
      case XPATH_TOKEN_STAR: return int{XPATH_OP_MULTIPLY};
      case XPATH_TOKEN_DIV: return int{XPATH_OP_DIV};
      case XPATH_TOKEN_MOD: return int{XPATH_OP_MOD};
      case XPATH_TOKEN_NCNAME:
        // Unlike `div` and `mod`, `idiv` has no token kind of its own, so the word and what
        // follows it are both checked.
        return word_at(s, 0, "idiv") && value_operator_follows(s) ? int{XPATH_OP_IDIV} : -1;
      default: return -1;
    }
  });
}

// Leading `+` signs make no node; each `-` wraps what follows in a negation.
// The signs are counted rather than recursed over, and each counts as one
// level of nesting.
XPathAstNode *parse_unary_expr(XPathParseState *state) {
  int32_t negations = 0;
  // `-+-x` leaves negations at 2, and the `+` takes no nesting level.
  for (;; advance_token(state)) {
    if (kind_at(state) == XPATH_TOKEN_MINUS)
      ++negations;
    else if (kind_at(state) != XPATH_TOKEN_PLUS)
      break;
  }
  XPathAstNode *node = nullptr;
  // The levels are charged before the operand is parsed, so a long run of signs is refused before
  // any node is built. With no signs the depth stays the same, but the limit and the remaining
  // stack are still checked.
  if (enter_nesting(state, negations)) {
    node = parse_chain(state, parse_intersect_except_expr,
                       [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_PIPE ? int{XPATH_OP_UNION} : -1; });
    // Arrows nest from left to right: `x => f(y) => g()` first becomes f(x, y), and that call is
    // then the first argument of g, giving g(f(x, y)).
    while (node && kind_at(state) == XPATH_TOKEN_ARROW) {
      advance_token(state);
      const XPathToken &name = token_at(state);
      if (!is_name_kind(name.kind)) {
        report_expected(state, "Expected function name after '=>'");
        ast_node_free(node);
        node = nullptr;
        break;
      }
      XPathAstNode *call = make_named(XPATH_AST_FUNCTION_CALL, name.text, static_cast<size_t>(name.length));
      advance_token(state);
      if (!call) {
        ast_node_free(node);
        node = nullptr;
        break;
      }
      // The expression so far becomes the first argument.
      if (!ast_node_append(call, node)) {
        ast_node_free(call);
        node = nullptr;
        break;
      }
      // The call now holds the earlier expression, so freeing node on a later failure releases
      // both.
      node = call;
      if (!consume_token(state, XPATH_TOKEN_LPAREN, "Expected '(' after arrow function name")) {
        ast_node_free(node);
        node = nullptr;
        break;
      }
      if (!parse_member_list(state, node, XPATH_TOKEN_RPAREN, "Expected ')' after arrow arguments")) node = nullptr;
    }
  }
  // The negations go around the finished operand, arrows included, so `--x` becomes two nested
  // XPATH_OP_NEGATE nodes.
  for (int32_t i = 0; node && i < negations; ++i) {
    XPathAstNode *negation = ast_operator_new(XPATH_OP_NEGATE);
    node = ast_node_append(negation, node) ? negation : (ast_node_free(negation), nullptr);
  }
  // Gives back what enter_nesting added, also when it refused or when the operand failed.
  state->depth -= negations;
  return node;
}

// Binds tighter than `|`, so `a | b intersect c` is the union of a with `b intersect c`.
XPathAstNode *parse_intersect_except_expr(XPathParseState *state) {
  return parse_chain(state, parse_simple_map_expr, [](XPathParseState *s) {
    if (kind_at(s) != XPATH_TOKEN_NCNAME || !path_operand_follows(kind_at(s, 1))) return -1;
    if (word_at(s, 0, "intersect")) return int{XPATH_OP_INTERSECT};
    if (word_at(s, 0, "except")) return int{XPATH_OP_EXCEPT};
    return -1;
  });
}

// The tightest binary level, whose operands are whole paths; `a ! b ! c` groups as `(a ! b) ! c`.
XPathAstNode *parse_simple_map_expr(XPathParseState *state) {
  return parse_chain(state, parse_path_expr,
                     [](XPathParseState *s) { return kind_at(s) == XPATH_TOKEN_BANG ? int{XPATH_OP_SIMPLE_MAP} : -1; });
}
