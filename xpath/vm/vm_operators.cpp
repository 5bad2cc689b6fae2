// XOP_OPERATOR: logic, comparisons (the tree-walker's), arithmetic and
// union. Arithmetic on plain numbers, booleans and node sets uses the
// evaluator's own arithmetic (never trapping in idiv); operands that are
// not plain numbers (strings that may hold durations or dates, typed
// values) make the run fail, so the tree-walker answers with its rules.
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/effective_boolean.h"
#include "xpath/values/carrier_text.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/conversions.h"
#include "xpath/index/ordered_sets.h"
#include "xpath/values/binary_compare.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/context/operators.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/vm/vm_internal.h"

namespace {

bool is_set(const QuorvelXPathResult *value) { return value->kind == QUORVEL_XPATH_NODESET; }

// The union of two node sets in document order; takes over both operands.
// An operand that is not a node set is a type error: the run fails and the
// tree-walker reports it.
QuorvelXPathResult *unite(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  bool ok = is_set(left) && is_set(right) &&
            !(xpath_typed_rules(ctx) && (xpath_set_holds_non_node(left->value.nodes) ||
                                          xpath_set_holds_non_node(right->value.nodes)));
  if (ok && left->value.nodes == nullptr) left->value.nodes = xpath_nodeset_new();
  if (ok && right->value.nodes == nullptr) right->value.nodes = xpath_nodeset_new();
  ok = ok && left->value.nodes != nullptr && right->value.nodes != nullptr &&
       xpath_nodeset_unite(ctx->document, left->value.nodes, right->value.nodes) == QUORVEL_OK;
  xpath_result_free(right);
  if (ok) return left;
  xpath_result_free(left);  // an unsorted union would be a wrong answer
  return nullptr;
}

// Operands the machine computes arithmetic on: numbers without a type,
// booleans and node sets.
bool plain(const QuorvelXPathResult *value) {
  if (value->kind == QUORVEL_XPATH_NUMBER) return value->type_name == nullptr;
  return value->kind == QUORVEL_XPATH_BOOLEAN || value->kind == QUORVEL_XPATH_NODESET;
}

}  // namespace

void vm_operator(XPathEvalContext *ctx, VmStack *stack, uint8_t code) {
  if (code > XPATH_OP_NEGATE) {
    stack->failed = 1;
    return;
  }
  if (code == XPATH_OP_NEGATE) {
    QuorvelXPathResult *value = vm_pop(stack);
    if (value == nullptr) return;
    // Empty and longer sequences go to the evaluator, whose answer depends
    // on the language mode.
    // So do items that are not nodes: an array atomizes to its members.
    bool single = value->kind != QUORVEL_XPATH_NODESET ||
                  (value->value.nodes != nullptr && value->value.nodes->count == 1 &&
                   value->value.nodes->items[0]->kind != QUORVEL_NODE_ITEM);
    // From XPath 2.0 on (outside the 1.0 compatibility mode) only a number
    // is negated here, keeping its type (-0 is the integer 0): a boolean has
    // no negation and a node's untyped value must cast to xs:double, which
    // the evaluator checks and reports.
    const bool typed_rules = xpath_typed_rules(ctx);
    bool ok = plain(value) && single && !(typed_rules && value->kind != QUORVEL_XPATH_NUMBER);
    QuorvelXPathResult *result = nullptr;
    if (ok)
      result = typed_rules && value->kind == QUORVEL_XPATH_NUMBER ? xpath_numeric_negate(ctx, value)
                                                                   : xpath_number_result(-xpath_to_number(value));
    xpath_result_free(value);
    if (result != nullptr)
      vm_push(stack, result);
    else
      stack->failed = 1;
    return;
  }
  if (stack->count < 2) {
    stack->failed = 1;
    return;
  }
  QuorvelXPathResult *right = vm_pop(stack);
  QuorvelXPathResult *left = vm_pop(stack);
  auto code_kind = static_cast<XPathOperatorKind>(code);
  QuorvelXPathResult *result = nullptr;
  switch (code_kind) {
    case XPATH_OP_OR:
    case XPATH_OP_AND: {
      if (xpath_ebv_refused(ctx, left, "an operand of and or or") ||
          xpath_ebv_refused(ctx, right, "an operand of and or or")) {
        stack->failed = 1;
        break;
      }
      bool a = xpath_to_boolean(left) != 0;
      bool value = code_kind == XPATH_OP_OR ? (a || xpath_to_boolean(right) != 0) : (a && xpath_to_boolean(right) != 0);
      result = xpath_boolean_result(value);
      break;
    }
    case XPATH_OP_UNION:
      vm_push(stack, unite(ctx, left, right));
      return;
    case XPATH_OP_PLUS:
    case XPATH_OP_MINUS:
    case XPATH_OP_MULTIPLY:
    case XPATH_OP_DIV:
    case XPATH_OP_MOD:
    case XPATH_OP_IDIV:
      if (!plain(left) || !plain(right)) break;
      vm_push(stack, operator_arithmetic(ctx, code_kind, left, right));
      return;
    default:
      // The comparisons are the tree-walker's own, so both give one answer.
      if (binary_compare(ctx, code_kind, left, right, &result)) break;
      vm_push(stack, operator_compare(ctx, code_kind, left, right));
      return;
  }
  xpath_result_free(left);
  xpath_result_free(right);
  if (result != nullptr)
    vm_push(stack, result);
  else
    stack->failed = 1;
}
