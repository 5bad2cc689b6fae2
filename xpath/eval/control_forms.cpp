// Control forms: if, switch, the simple map and the sequence constructor.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/effective_boolean.h"
#include "xpath/values/conversions.h"
#include "xpath/eval/map_over.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/operator_chain.h"
#include "xpath/eval/path_operands.h"
#include "xpath/values/result.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/value_carrier.h"

namespace {

bool strings_equal(const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Whether a case value matches the operand's string and number values;
// *memory is set when its string value cannot be had.
bool case_matches(const QuorvelXPathResult *value, const char *text, double number, bool *memory) {
  if (value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr && value->value.nodes->count >= 2) {
    for (size_t i = 0; i < value->value.nodes->count; ++i)
      if (strings_equal(quorvel_xpath_result_node_value(value, i), text)) return true;
    return false;
  }
  char *case_text = quorvel_xpath_result_string(value);
  *memory = case_text == nullptr;
  bool match = strings_equal(case_text, text) ||
               (case_text != nullptr && quorvel_xpath_result_number(value) == number && std::strcmp(text, "NaN") != 0);
  qv::rt_free(case_text);
  return match;
}

}  // namespace

QuorvelXPathResult *evaluate_if(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count < 3) return nullptr;
  QuorvelXPathResult *condition = evaluate_expr(ctx, node->children[0]);
  if (condition == nullptr) return nullptr;
  if (xpath_ebv_refused(ctx, condition, "the condition")) {
    xpath_result_free(condition);
    return nullptr;
  }
  bool which = xpath_to_boolean(condition) != 0;
  xpath_result_free(condition);
  return evaluate_expr(ctx, node->children[which ? 1 : 2]);
}

QuorvelXPathResult *evaluate_switch(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0) return nullptr;
  bool has_default = node->text != nullptr && std::strcmp(node->text, "__switch_default") == 0;
  QuorvelXPathResult *operand = evaluate_expr(ctx, node->children[0]);
  if (operand == nullptr) return nullptr;
  char *text = quorvel_xpath_result_string(operand);
  double number = quorvel_xpath_result_number(operand);
  xpath_result_free(operand);
  if (text == nullptr) return nullptr;
  uint64_t cases_end = node->child_count - (has_default && node->child_count > 1 ? 1 : 0);
  QuorvelXPathResult *result = nullptr;
  // Children 1 .. cases_end-1 are (case value, result) pairs.
  for (uint64_t i = 1; i + 1 < cases_end; i += 2) {
    QuorvelXPathResult *value = evaluate_expr(ctx, node->children[i]);
    if (value == nullptr) {
      qv::rt_free(text);
      return nullptr;
    }
    bool hard = false;
    bool match = case_matches(value, text, number, &hard);
    xpath_result_free(value);
    // A matching branch that fails with an error lets the later cases try.
    if (!hard && match && (result = xpath_evaluate_operand(ctx, node->children[i + 1], &hard)) != nullptr) break;
    if (hard) {
      qv::rt_free(text);
      return nullptr;
    }
  }
  qv::rt_free(text);
  if (result != nullptr) return result;
  if (has_default) return evaluate_expr(ctx, node->children[node->child_count - 1]);
  return xpath_empty_sequence();
}

namespace {

// One step of a simple map: `right` evaluated for each item of `left`
// (taken), an atomic value counting as one item.
QuorvelXPathResult *map_step(XPathEvalContext *ctx, QuorvelXPathResult *left, const XPathAstNode *right) {
  XPathNodeArray *source = nullptr;
  if (left->kind == QUORVEL_XPATH_NODESET && left->value.nodes != nullptr) {
    source = left->value.nodes;  // evaluated on its own items; released after
  } else if (left->kind != QUORVEL_XPATH_NODESET) {
    // An atomic value on the left is the one item mapped.
    QuorvelNode *carrier = xpath_value_carrier(ctx, left);
    xpath_result_free(left);
    left = nullptr;
    source = carrier != nullptr ? xpath_nodeset_new() : nullptr;
    if (source == nullptr || xpath_nodeset_add(source, carrier) != QUORVEL_OK) {
      xpath_nodeset_dispose_node(carrier);
      xpath_nodeset_free(source);
      return nullptr;
    }
    source->owns_carriers = 1;
  } else {
    xpath_result_free(left);
    left = nullptr;
    source = xpath_nodeset_new();
    if (source == nullptr) return nullptr;
  }
  XPathNodeArray *mapped = xpath_map_items_over(ctx, source, right);
  if (left != nullptr)
    xpath_result_free(left);
  else
    xpath_nodeset_free(source);
  return xpath_nodeset_result(mapped);
}

}  // namespace

// A chain `a ! b ! c` is a left spine of map operators: the first operand is
// evaluated once, then each right operand maps over the items so far, in a
// loop whatever the chain's length.
QuorvelXPathResult *evaluate_simple_map(XPathEvalContext *ctx, const XPathAstNode *node) {
  XPathOperatorChain spine;
  if (node->child_count < 2 || !spine.collect_of(node, XPATH_OP_SIMPLE_MAP)) return nullptr;
  QuorvelXPathResult *value = evaluate_expr(ctx, spine.first_operand());
  for (size_t i = spine.count(); value != nullptr && i-- > 0;) {
    // A path step that is an expression (`E1/f()`) maps over nodes only.
    if (spine.at(i)->path_step && !xpath_path_value_is_nodes(ctx, value)) {
      xpath_result_free(value);
      return nullptr;
    }
    value = map_step(ctx, value, spine.at(i)->children[1]);
    if (value != nullptr && spine.at(i)->path_step && value->kind == QUORVEL_XPATH_NODESET &&
        !xpath_order_path_step(ctx, value->value.nodes)) {
      xpath_result_free(value);
      value = nullptr;
    }
  }
  return value;
}

QuorvelXPathResult *evaluate_sequence(XPathEvalContext *ctx, const XPathAstNode *node) {
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  out->owns_carriers = 1;
  out->sequence = 1;
  for (uint64_t i = 0; i < node->child_count; ++i) {
    QuorvelXPathResult *member = evaluate_expr(ctx, node->children[i]);
    bool ok = member != nullptr;
    if (ok && member->kind == QUORVEL_XPATH_NODESET) {
      ok = member->value.nodes == nullptr || xpath_nodeset_move_items(out, member->value.nodes) == QUORVEL_OK;
    } else if (ok) {
      QuorvelNode *carrier = xpath_value_carrier(ctx, member);
      ok = carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK;
      if (!ok) xpath_nodeset_dispose_node(carrier);
    }
    xpath_result_free(member);
    if (!ok) {
      xpath_nodeset_free(out);
      return nullptr;
    }
  }
  return xpath_nodeset_result(out);
}
