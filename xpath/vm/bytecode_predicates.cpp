// Predicate shapes the compiler turns into filters and index lookups, and
// the step shapes its path rules ask about.
#include <cmath>
#include <cstring>

#include "xpath/vm/bytecode_compiler.h"

namespace {

// Recognises the predicate and step shapes that have their own opcodes by reading the syntax tree
// alone, without evaluating or allocating. classify_predicate is the centre: it reduces operands
// to single unprefixed steps through the small helpers and hands back strings borrowed from the
// tree. The step functions split a step into its test and its predicates, and
// predicates_are_filters combines both parts for the path rules. A shape that is not recognised
// yields PRED_OTHER, null or false, which sends the caller to a more general route.
bool unprefixed_name(const XPathAstNode *test) {
  return xpath_name_test_by_text(test) && std::strchr(test->text, ':') == nullptr;
}

// The step of a one-step shape: the step itself, or the only child of a
// path (kind 0) or relative location path (kind 2) that is a step.
const XPathAstNode *single_step(const XPathAstNode *node) {
  if (node == nullptr) return nullptr;
  if (node->kind == XPATH_AST_STEP) return node;
  if ((node->kind == XPATH_AST_PATH || node->kind == XPATH_AST_RELATIVE_PATH) && node->child_count == 1 &&
      node->children[0] != nullptr && node->children[0]->kind == XPATH_AST_STEP)
    return node->children[0];
  return nullptr;
}

// The name of a step on the axis with one unprefixed name test and no
// predicates, or NULL.
const char *plain_step_name(const XPathAstNode *node, XPathAxis axis) {
  const XPathAstNode *step = single_step(node);
  // A child count of 1 means a test and no predicates, so `@a[1]` and `c[2]` are refused.
  if (step == nullptr || step->axis != axis || step->child_count != 1) return nullptr;
  return unprefixed_name(step->children[0]) ? step->children[0]->text : nullptr;
}

// The child name of `c` or number(c).
const char *child_operand(const XPathAstNode *node) {
  if (node == nullptr) return nullptr;
  // `c` and `number(c)` give the same name here. The caller has to look at the left operand again
  // to tell them apart, as child_compare_code does.
  if (node->kind == XPATH_AST_FUNCTION_CALL && node->text != nullptr && std::strcmp(node->text, "number") == 0 &&
      node->child_count == 1)
    return plain_step_name(node->children[0], XPATH_AXIS_CHILD);
  return plain_step_name(node, XPATH_AXIS_CHILD);
}

bool is_literal_string(const XPathAstNode *node) {
  return node != nullptr && node->kind == XPATH_AST_STRING && node->text != nullptr;
}

bool is_variable(const XPathAstNode *node) { return node != nullptr && node->kind == XPATH_AST_VARIABLE; }

// Integral and at least 1; values beyond the signed 64-bit range are not.
bool is_position(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // NaN fails the first comparison, infinity the second and 2.5 the third. The upper bound is
  // exclusive: 2^63 itself is refused.
  return value >= 1 && value < kLimit && std::trunc(value) == value;
}

}  // namespace

const char *pred_attr_name(const XPathAstNode *node) { return plain_step_name(node, XPATH_AXIS_ATTRIBUTE); }

// The outputs are cleared before any return, so they may come in uninitialised. A null variable
// pointer means the caller does not want that name; the class is the same either way.
PredicateClass classify_predicate(const XPathAstNode *predicate, const char **name, const char **literal,
                                  double *number, const char **variable) {
  *name = nullptr;
  *literal = nullptr;
  *number = 0;
  if (variable != nullptr) *variable = nullptr;
  if (predicate == nullptr) return PRED_OTHER;
  if (const char *attribute = pred_attr_name(predicate)) {
    *name = attribute;
    return PRED_HAS_ATTR;
  }
  if (predicate->kind == XPATH_AST_NUMBER) {
    // `[0]` and `[1.5]` are valid predicates but not positions, so they become PRED_OTHER.
    if (!is_position(predicate->number)) return PRED_OTHER;
    *number = predicate->number;
    return PRED_POSITION;
  }
  if (predicate->kind != XPATH_AST_OPERATOR || predicate->child_count != 2) return PRED_OTHER;
  XPathOperatorKind code = ast_operator(predicate);
  const XPathAstNode *left = predicate->children[0];
  const XPathAstNode *right = predicate->children[1];
  if (code == XPATH_OP_EQ) {
    // When the right side is neither a literal nor a named variable, as in `[@a = 5]`, control
    // falls to the child comparison, which refuses an attribute, and the result is PRED_OTHER.
    if (const char *attribute = pred_attr_name(left)) {
      if (is_literal_string(right)) {
        *name = attribute;
        *literal = right->text;
        return PRED_ATTR_EQ_LITERAL;
      }
      if (is_variable(right) && right->text != nullptr) {
        *name = attribute;
        if (variable != nullptr) *variable = right->text;
        return PRED_ATTR_EQ_VARIABLE;
      }
    } else if (is_variable(left)) {
      // Only the variable form is accepted in both orders; `['x' = @a]` ends as PRED_OTHER.
      if (const char *attribute = pred_attr_name(right)) {
        if (left->text == nullptr) return PRED_OTHER;
        *name = attribute;
        if (variable != nullptr) *variable = left->text;
        return PRED_ATTR_EQ_VARIABLE;
      }
    }
  }
  // Relies on the comparison operators being contiguous in the enum from XPATH_OP_EQ to
  // XPATH_OP_GE. Equality passes too, so `[c = 3]` is a child comparison.
  if (code < XPATH_OP_EQ || code > XPATH_OP_GE) return PRED_OTHER;
  const char *child = child_operand(left);
  // The number must be on the right: `[3 < c]` is not turned round and stays PRED_OTHER.
  if (child == nullptr || right == nullptr || right->kind != XPATH_AST_NUMBER) return PRED_OTHER;
  *name = child;
  *number = right->number;
  return PRED_CHILD_COMPARE;
}

const XPathAstNode *step_test(const XPathAstNode *step) {
  return step != nullptr && step->child_count > 0 ? step->children[0] : nullptr;
}

uint64_t step_predicate_count(const XPathAstNode *step) {
  return step != nullptr && step->child_count > 1 ? step->child_count - 1 : 0;
}

// Index 0 is children[1], because children[0] is the test. There is no bounds check, so i must be
// below step_predicate_count.
const XPathAstNode *step_predicate(const XPathAstNode *step, uint64_t i) { return step->children[i + 1]; }

bool is_unprefixed_star(const XPathAstNode *test) {
  // A star with a prefix or a text is refused, since the opcodes for `*` carry no operand to hold
  // it.
  return test != nullptr && test->kind == XPATH_AST_WILDCARD && test->text == nullptr && test->prefix == nullptr;
}

bool xpath_name_test_by_text(const XPathAstNode *test) {
  // An EQName's test (`{uri}local`) is matched through its parts only.
  return test != nullptr && test->kind == XPATH_AST_NAME_TEST && test->text != nullptr && test->text[0] != '{';
}

bool is_name_or_star(const XPathAstNode *test) { return xpath_name_test_by_text(test) || is_unprefixed_star(test); }

bool is_double_slash_step(const XPathAstNode *step) {
  // A step with predicates does not count as `//`, because fusing it with the next step would lose
  // them.
  if (step == nullptr || step->kind != XPATH_AST_STEP || step->axis != XPATH_AXIS_DESCENDANT_OR_SELF ||
      step_predicate_count(step) != 0)
    return false;
  const XPathAstNode *test = step_test(step);
  if (is_unprefixed_star(test)) return true;
  return test != nullptr && test->kind == XPATH_AST_NODE_TYPE_TEST && test->text != nullptr &&
         std::strcmp(test->text, "node") == 0;
}

// True for a step without predicates. One position, variable or unknown shape rejects the whole
// step, so `a[@x][2]` gives false even though its first predicate is a filter.
bool predicates_are_filters(const XPathAstNode *step) {
  const char *name, *literal;
  double number;
  for (uint64_t i = 0; i < step_predicate_count(step); ++i) {
    PredicateClass c = classify_predicate(step_predicate(step, i), &name, &literal, &number, nullptr);
    if (c != PRED_HAS_ATTR && c != PRED_ATTR_EQ_LITERAL && c != PRED_CHILD_COMPARE) return false;
  }
  return true;
}
