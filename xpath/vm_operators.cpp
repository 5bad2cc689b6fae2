// XOP_OPERATOR: logic, the machine's general comparisons, arithmetic and
// union. Arithmetic on plain numbers, booleans and node sets uses the
// evaluator's own arithmetic (never trapping in idiv); operands that are
// not plain numbers (strings that may hold durations or dates, typed
// values) make the run fail, so the tree-walker answers with its rules.
#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/doc_order.h"
#include "xpath/operators.h"
#include "xpath/vm_internal.h"

namespace {

// Evaluates one operator code by popping its operands from the stack and pushing a single result.
// Comparisons split by how many operands are node sets, and each branch ends in a Verdict, which
// keeps running out of memory apart from a plain false. Union and arithmetic consume their
// operands themselves, while logic and comparisons leave them to be freed at the end of
// vm_operator. A failure leaves no result and sets the stack's `failed` flag.
bool holds(XPathOperatorKind code, double a, double b) {
  switch (code) {
    case XPATH_OP_LT: return a < b;
    case XPATH_OP_LE: return a <= b;
    case XPATH_OP_GT: return a > b;
    default: return a >= b;
  }
}

bool is_set(const QuorvelXPathResult *value) { return value->kind == QUORVEL_XPATH_NODESET; }

const XPathNodeArray *items_of(const QuorvelXPathResult *value) { return value->value.nodes; }
uint64_t item_count(const QuorvelXPathResult *value) {
  return value->value.nodes != nullptr ? value->value.nodes->count : 0;
}

enum class Verdict { kFalse, kTrue, kNoMemory };
Verdict verdict(bool value) { return value ? Verdict::kTrue : Verdict::kFalse; }

// Neither operand is a node set.
Verdict compare_values(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                       const QuorvelXPathResult *right) {
  double a = xpath_to_number(left), b = xpath_to_number(right);
  if (code == XPATH_OP_EQ || code == XPATH_OP_NE) {
    char *sa = xpath_to_string(left);
    char *sb = xpath_to_string(right);
    if (sa == nullptr || sb == nullptr) {
      qv::rt_free(sa);
      qv::rt_free(sb);
      return Verdict::kNoMemory;
    }
    // Equal text or equal numbers will do: the string "1.0" equals the number 1 through the second
    // test although the texts differ. NaN never equals itself as a number, so there only the text
    // can match.
    bool equal = std::strcmp(sa, sb) == 0 || a == b;
    qv::rt_free(sa);
    qv::rt_free(sb);
    return verdict(code == XPATH_OP_EQ ? equal : !equal);
  }
  if (ctx->xquery_mode && left->kind == QUORVEL_XPATH_STRING && right->kind == QUORVEL_XPATH_STRING) {
    int order = std::strcmp(left->value.string ? left->value.string : "", right->value.string ? right->value.string : "");
    // The sign of strcmp stands in for the pair: "a" against "b" gives a negative order, and
    // `order < 0` is then the answer for less-than.
    return verdict(holds(code, order, 0));
  }
  return verdict(holds(code, a, b));
}

// A node set against another value; `set_left` tells which side the set is on.
Verdict compare_set_value(XPathOperatorKind code, const QuorvelXPathResult *set, const QuorvelXPathResult *other,
                          bool set_left) {
  // Against a boolean the set counts as a whole, not item by item: an empty set converts to false,
  // so it equals false() and differs from true().
  if (other->kind == QUORVEL_XPATH_BOOLEAN && (code == XPATH_OP_EQ || code == XPATH_OP_NE)) {
    bool same = (xpath_to_boolean(set) != 0) == (other->value.boolean != 0);
    return verdict(code == XPATH_OP_EQ ? same : !same);
  }
  bool textual = code == XPATH_OP_EQ || code == XPATH_OP_NE;
  char *wanted = textual ? xpath_to_string(other) : nullptr;
  if (textual && wanted == nullptr) return Verdict::kNoMemory;
  double number = textual ? 0 : xpath_to_number(other);
  bool found = false;
  // One matching item decides, so an empty set yields false for != as well as for =.
  for (uint64_t i = 0; i < item_count(set) && !found; ++i) {
    char *text = get_node_text(items_of(set)->items[i]);
    if (text == nullptr) {
      qv::rt_free(wanted);
      return Verdict::kNoMemory;
    }
    if (textual) {
      bool equal = std::strcmp(text, wanted) == 0;
      // Both = and != can hold for one set: items "a" and "b" against "a" satisfy = through the
      // first and != through the second.
      found = code == XPATH_OP_EQ ? equal : !equal;
    } else {
      double value = xpath_leading_number(text);
      // The operands keep their written sides, because the order tests are not symmetric: in `5 <
      // $set` the number must stay on the left.
      found = set_left ? holds(code, value, number) : holds(code, number, value);
    }
    qv::rt_free(text);
  }
  qv::rt_free(wanted);
  return verdict(found);
}

// Texts of a set's items; NULL entries never occur (a failed copy fails).
struct Texts {
  char **items = nullptr;
  uint64_t count = 0;
  ~Texts() {
    for (uint64_t i = 0; i < count; ++i) qv::rt_free(items[i]);
    qv::rt_free(items);
  }
  bool load(const QuorvelXPathResult *set) {
    uint64_t n = item_count(set);
    if (n == 0) return true;
    items = static_cast<char **>(qv::rt_calloc(n, sizeof(char *)));
    if (items == nullptr) return false;
    // `count` moves on only after a successful copy, so after a failure the destructor frees
    // exactly the texts that were loaded.
    for (; count < n; ++count) {
      items[count] = get_node_text(items_of(set)->items[count]);
      if (items[count] == nullptr) return false;
    }
    return true;
  }
};

// Equality tries the pairs until one matches, while ordering needs just one pass over each set. An
// empty set on either side makes the result false.
Verdict compare_sets(XPathOperatorKind code, const QuorvelXPathResult *left, const QuorvelXPathResult *right) {
  Texts a, b;
  if (!a.load(left) || !b.load(right)) return Verdict::kNoMemory;
  if (code == XPATH_OP_EQ || code == XPATH_OP_NE) {
    for (uint64_t i = 0; i < a.count; ++i)
      for (uint64_t j = 0; j < b.count; ++j) {
        bool equal = std::strcmp(a.items[i], b.items[j]) == 0;
        if (code == XPATH_OP_EQ ? equal : !equal) return Verdict::kTrue;
      }
    return Verdict::kFalse;
  }
  // Some pair satisfies the order when the extremes do.
  if (a.count == 0 || b.count == 0) return Verdict::kFalse;
  auto extremes = [](const Texts &t, double *low, double *high) {
    *low = INFINITY;
    *high = -INFINITY;
    for (uint64_t i = 0; i < t.count; ++i) {
      double v = xpath_leading_number(t.items[i]);
      // NaN fails both tests and so never becomes a bound.
      if (v < *low) *low = v;
      if (v > *high) *high = v;
    }
  };
  double alow, ahigh, blow, bhigh;
  extremes(a, &alow, &ahigh);
  extremes(b, &blow, &bhigh);
  // The smallest left value faces the largest right one: for {4, 9} < {1, 5} that is 4 < 5, true,
  // though 9 < 5 fails. Greater-than swaps the roles below.
  if (code == XPATH_OP_LT || code == XPATH_OP_LE) return verdict(holds(code, alow, bhigh));
  return verdict(holds(code, ahigh, blow));
}

QuorvelXPathResult *compare(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                            const QuorvelXPathResult *right) {
  Verdict v;
  if (is_set(left) && is_set(right))
    v = compare_sets(code, left, right);
  else if (is_set(left))
    v = compare_set_value(code, left, right, true);
  else if (is_set(right))
    v = compare_set_value(code, right, left, false);
  else
    v = compare_values(ctx, code, left, right);
  // Null means failure to the caller, never false, which has a boolean result of its own.
  if (v == Verdict::kNoMemory) return nullptr;
  return xpath_boolean_result(v == Verdict::kTrue);
}

// The union of two node sets in document order; takes over both operands.
// An operand that is not a node set is a type error: the run fails and the
// tree-walker reports it.
QuorvelXPathResult *unite(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  bool ok = is_set(left) && is_set(right);
  // A null array stands for an empty set, but the left one must exist because it receives the
  // right set's items.
  if (ok && left->value.nodes == nullptr) left->value.nodes = xpath_nodeset_new();
  ok = ok && left->value.nodes != nullptr;
  if (ok && right->value.nodes != nullptr)
    ok = xpath_nodeset_move_items(left->value.nodes, right->value.nodes) == QUORVEL_OK;
  // The right operand is finished with on success and failure alike, so it is freed before the
  // outcome is tested.
  xpath_result_free(right);
  if (!ok) {
    xpath_result_free(left);
    return nullptr;
  }
  if (left->value.nodes->count > 1 && xpath_nodeset_sort_doc_order(ctx->document, left->value.nodes, 0) != 0) {
    xpath_result_free(left);  // an unsorted union would be a wrong answer
    return nullptr;
  }
  return left;
}

// Operands the machine computes arithmetic on: numbers without a type,
// booleans and node sets.
bool plain(const QuorvelXPathResult *value) {
  if (value->kind == QUORVEL_XPATH_NUMBER) return value->type_name == nullptr;
  return value->kind == QUORVEL_XPATH_BOOLEAN || value->kind == QUORVEL_XPATH_NODESET;
}

}  // namespace

void vm_operator(XPathEvalContext *ctx, VmStack *stack, uint8_t code) {
  // Checked on the raw byte, before the cast to the enum, so an unknown code cannot fall into the
  // comparison default below.
  if (code > XPATH_OP_NEGATE) {
    stack->failed = 1;
    return;
  }
  if (code == XPATH_OP_NEGATE) {
    QuorvelXPathResult *value = vm_pop(stack);
    if (value == nullptr) return;
    // Must be read before the value is freed; the converted number is discarded when the operand
    // is not plain.
    bool ok = plain(value);
    double number = -xpath_to_number(value);
    xpath_result_free(value);
    if (ok)
      vm_push(stack, xpath_number_result(number));
    else
      stack->failed = 1;
    return;
  }
  // Tested before either pop, so a lone operand stays on the stack and is freed with it.
  if (stack->count < 2) {
    stack->failed = 1;
    return;
  }
  // The right operand was pushed last and comes off first: for 7 - 2 the first pop yields 2.
  QuorvelXPathResult *right = vm_pop(stack);
  QuorvelXPathResult *left = vm_pop(stack);
  auto code_kind = static_cast<XPathOperatorKind>(code);
  QuorvelXPathResult *result = nullptr;
  switch (code_kind) {
    case XPATH_OP_OR:
    case XPATH_OP_AND: {
      bool a = xpath_to_boolean(left) != 0;
      // The right operand is converted only when the left one does not decide, though both are
      // already computed by now.
      bool value = code_kind == XPATH_OP_OR ? (a || xpath_to_boolean(right) != 0) : (a && xpath_to_boolean(right) != 0);
      result = xpath_boolean_result(value);
      break;
    }
    case XPATH_OP_UNION:
      // unite has freed or reused both operands, so this returns before the shared frees below.
      // Its null on failure turns into `failed` inside vm_push.
      vm_push(stack, unite(ctx, left, right));
      return;
    case XPATH_OP_PLUS:
    case XPATH_OP_MINUS:
    case XPATH_OP_MULTIPLY:
    case XPATH_OP_DIV:
    case XPATH_OP_MOD:
    case XPATH_OP_IDIV:
      // Leaving the switch with a null result lets the code below free both operands and fail the
      // run.
      if (!plain(left) || !plain(right)) break;
      // Returning here relies on operator_arithmetic taking over both operands, as unite does.
      vm_push(stack, operator_arithmetic(ctx, code_kind, left, right));
      return;
    default:
      result = compare(ctx, code_kind, left, right);
      if (result == nullptr) stack->failed = 1;
      break;
  }
  xpath_result_free(left);
  xpath_result_free(right);
  if (result != nullptr)
    vm_push(stack, result);
  else
    stack->failed = 1;
}
