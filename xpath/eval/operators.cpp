// Operator dispatch, the logical operators, unary minus and string
// concatenation.
#include "xpath/context/operators.h"
#include "xpath/values/effective_boolean.h"
#include "xpath/values/arithmetic_operands.h"
#include "xpath/values/binary_compare.h"
#include "xpath/values/numeric_promotion.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/result.h"
#include "xpath/values/node_array.h"
#include "xpath/values/conversions.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/eval/operator_chain.h"
#include "xpath/values/value_carrier.h"
#include "xpath/context/language_rules.h"

namespace {

// Turns an operator node of the expression tree into a result. evaluate_operator settles the forms
// that need their own handling, then hands binary operators to evaluate_chain, which carries one
// running value from operator to operator. At each step logical_step or combine consumes that
// value and returns its replacement, so a result has one holder at a time, who frees it or passes
// it on. A null value ends the chain and goes up to the caller. The range tests on codes depend on
// the order of the XPathOperatorKind enumerators.
bool is_comparison(XPathOperatorKind code) { return code >= XPATH_OP_EQ && code <= XPATH_OP_GE; }
bool is_arithmetic(XPathOperatorKind code) { return code >= XPATH_OP_PLUS && code <= XPATH_OP_IDIV; }
bool is_nodeset_operator(XPathOperatorKind code) {
  return code == XPATH_OP_UNION || code == XPATH_OP_INTERSECT || code == XPATH_OP_EXCEPT || code == XPATH_OP_IS ||
         code == XPATH_OP_PRECEDES || code == XPATH_OP_FOLLOWS;
}

// Arrays are atomized before the operand is checked, and only an accepted operand reaches the
// untyped cast. Both conversions get the pointer by address and may replace it, so each exit frees
// the current operand.
QuorvelXPathResult *negate(XPathEvalContext *ctx, const XPathAstNode *node) {
  QuorvelXPathResult *operand = evaluate_expr(ctx, node->children[0]);
  if (operand == nullptr) return nullptr;
  if (!xpath_atomize_arrays(ctx, &operand)) {
    xpath_result_free(operand);
    return nullptr;
  }
  ArithmeticOperands accepted = xpath_check_unary_operand(ctx, operand);
  if (accepted != ArithmeticOperands::kAccepted) {
    xpath_result_free(operand);
    // An empty operand is a success whose value is the empty sequence; any other refusal gives
    // null.
    return accepted == ArithmeticOperands::kEmpty ? xpath_empty_sequence() : nullptr;
  }
  if (!xpath_untyped_operand_as_double(ctx, &operand, false)) {
    xpath_result_free(operand);
    return nullptr;
  }
  QuorvelXPathResult *result = xpath_numeric_negate(ctx, operand);
  xpath_result_free(operand);
  return result;
}

// Both operands become text as string() writes them (a number in the cast
// form of its type, XPath 3.1 §3.7.1).
QuorvelXPathResult *concatenate(const XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  char *a = xpath_value_text(ctx, left);
  char *b = xpath_value_text(ctx, right);
  xpath_result_free(left);
  xpath_result_free(right);
  char *joined = nullptr;
  if (a != nullptr && b != nullptr) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    // The extra byte is for the terminator, which the second copy brings along: `"ab" || "c"`
    // takes 2 + 1 + 1 = 4 bytes.
    joined = static_cast<char *>(qv::rt_alloc(la + lb + 1));
    if (joined != nullptr) {
      std::memcpy(joined, a, la);
      std::memcpy(joined + la, b, lb + 1);
    }
  }
  qv::rt_free(a);
  qv::rt_free(b);
  // joined is still null when a text or the allocation failed, and that null passes straight
  // through.
  return xpath_string_result_take(joined);
}

// One binary operator applied to its evaluated operands (taken over).
QuorvelXPathResult *combine(XPathEvalContext *ctx, const XPathAstNode *node, QuorvelXPathResult *left,
                            QuorvelXPathResult *right) {
  XPathOperatorKind code = ast_operator(node);
  if (is_comparison(code)) {
    QuorvelXPathResult *binary = nullptr;
    // True means the comparison is answered, and binary is returned even when null. The operands
    // are still held here in that case, so they are freed; the operator functions below take them
    // over instead.
    if (binary_compare(ctx, code, left, right, &binary)) {
      xpath_result_free(left);
      xpath_result_free(right);
      return binary;
    }
    return node->value_comparison ? operator_value_compare(ctx, code, left, right)
                                  : operator_compare(ctx, code, left, right);
  }
  if (is_arithmetic(code)) return operator_arithmetic(ctx, code, left, right);
  if (code == XPATH_OP_RANGE) return operator_range(ctx, left, right);
  if (code == XPATH_OP_CONCAT) return concatenate(ctx, left, right);
  if (is_nodeset_operator(code)) return operator_nodeset(ctx, code, left, right);
  xpath_result_free(left);
  xpath_result_free(right);
  return nullptr;
}

// `or` and `and` take the truth of the value so far; the right operand is
// evaluated only when it decides.
QuorvelXPathResult *logical_step(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                 const XPathAstNode *right_node) {
  const char *where = code == XPATH_OP_OR ? "an operand of or" : "an operand of and";
  if (xpath_ebv_refused(ctx, left, where)) {
    xpath_result_free(left);
    return nullptr;
  }
  bool first = xpath_to_boolean(left) != 0;
  xpath_result_free(left);
  if (code == XPATH_OP_OR && first) return xpath_boolean_result(true);
  if (code == XPATH_OP_AND && !first) return xpath_boolean_result(false);
  QuorvelXPathResult *right = evaluate_expr(ctx, right_node);
  if (right == nullptr) return nullptr;
  if (xpath_ebv_refused(ctx, right, where)) {
    xpath_result_free(right);
    return nullptr;
  }
  bool second = xpath_to_boolean(right) != 0;
  xpath_result_free(right);
  // The left side did not decide, so the answer is the truth of the right: `0 or 5` goes from
  // false to true.
  return xpath_boolean_result(second);
}

// A chain of binary operators, run from its first operand up the spine.
QuorvelXPathResult *evaluate_chain(XPathEvalContext *ctx, const XPathAstNode *top) {
  XPathOperatorChain chain;
  if (!chain.collect(top)) return nullptr;
  QuorvelXPathResult *value = evaluate_expr(ctx, chain.first_operand());
  // The operator nearest the first operand has the highest index: for `7 - 2 - 1`, index 1 gives
  // 5, then index 0 gives 4. Testing i before decrementing it lets the unsigned index reach 0 and
  // stop.
  for (size_t i = chain.count(); value != nullptr && i-- > 0;) {
    const XPathAstNode *node = chain.at(i);
    XPathOperatorKind code = ast_operator(node);
    // This test must precede the evaluation of the right operand, or a decided `or` or `and` could
    // not skip it.
    if (code == XPATH_OP_OR || code == XPATH_OP_AND) {
      value = logical_step(ctx, code, value, node->children[1]);
      continue;
    }
    // On true the right operand is not evaluated here, and value goes on to the next operator.
    if (operator_nodeset_by_variable(ctx, code, value, node->children[1])) continue;
    QuorvelXPathResult *right = evaluate_expr(ctx, node->children[1]);
    if (right == nullptr) {
      // combine has not taken value over yet, so it is released here.
      xpath_result_free(value);
      return nullptr;
    }
    value = combine(ctx, node, value, right);
  }
  return value;
}

// Forms of the XPath 2.0 to 3.1 syntax that this evaluator does not run.
QuorvelXPathResult *unsupported(XPathEvalContext *ctx, XPathOperatorKind code) {
  xpath_context_error(ctx, "Unsupported expression form (operator %d)", static_cast<int>(code));
  return nullptr;
}

}  // namespace

QuorvelXPathResult *xpath_boolean_result(bool value) {
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_BOOLEAN);
  if (result != nullptr) result->value.boolean = value ? 1 : 0;
  return result;
}

QuorvelXPathResult *xpath_number_result(double value) {
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NUMBER);
  if (result != nullptr) result->value.number = value;
  return result;
}

// Takes over text in every case: it is freed when no result can be created, so callers never free
// it.
QuorvelXPathResult *xpath_string_result_take(char *text) {
  if (text == nullptr) return nullptr;
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_STRING);
  if (result == nullptr) {
    qv::rt_free(text);
    return nullptr;
  }
  result->value.string = text;
  return result;
}

QuorvelXPathResult *evaluate_operator(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node == nullptr) return nullptr;
  XPathOperatorKind code = ast_operator(node);
  QuorvelXPathResult *special = nullptr;
  // True means the form was handled, even if special is null; the same holds for the range
  // comparison below.
  if (xpath_special_form(ctx, node, &special)) return special;
  if (code == XPATH_OP_NAMED_FUNCTION_REF) return unsupported(ctx, code);
  // Nodes without children must leave here, since negate and the chain read children.
  if (node->child_count == 0) {
    if (code == XPATH_OP_SEQUENCE) return xpath_empty_sequence();
    if (code == XPATH_OP_DOCUMENT_CONSTRUCTOR) return xpath_string_result_take(qv::rt_strdup(""));
    if (code == XPATH_OP_MAP || code == XPATH_OP_SQUARE_ARRAY || code == XPATH_OP_ELEMENT_CONSTRUCTOR ||
        code == XPATH_OP_ATTRIBUTE_CONSTRUCTOR || code == XPATH_OP_TEXT_CONSTRUCTOR)
      return unsupported(ctx, code);
    return nullptr;
  }
  if (code == XPATH_OP_NEGATE) return negate(ctx, node);
  // Runs before the chain, which would build the whole range. Under the typed rules `5 = 1 to
  // 100000000` is answered from the bounds (1 <= 5 <= 100000000), although operator_range refuses
  // more than 16777216 items. On false the chain evaluates the operands afresh.
  if (xpath_range_comparison(ctx, node, &special)) return special;
  bool own_part = code <= XPATH_OP_UNION || code == XPATH_OP_RANGE || code == XPATH_OP_CONCAT ||
                  (code >= XPATH_OP_IS && code <= XPATH_OP_EXCEPT);
  // Codes up to XPATH_OP_CURLY_ARRAY fail with a message; later ones give null with no message set
  // here.
  if (!own_part) return code <= XPATH_OP_CURLY_ARRAY ? unsupported(ctx, code) : nullptr;
  if (!xpath_is_chain_operator(node)) return nullptr;
  return evaluate_chain(ctx, node);
}
