// Helpers of the higher-order functions.
#include "functions/maps/higher_order_support.h"

#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/eval/function_items.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

// Evaluates a function argument, calls the function item it holds and turns results into sequence
// items or accumulator texts back into results. The text produced by hof_function_arg has the form
// hof_call takes, and the result of a call can then be tested by hof_truth or appended by
// seq_push_result, neither of which frees it. By contrast fold_result_of consumes its text, and
// finish_seq frees the sequence on failure. NULL or false reports failure throughout.
bool hof_function_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **function) {
  *function = nullptr;
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (!r) return false;
  QuorvelNode *first = fn_first_item(r);
  if (first) *function = op_node_raw_text(first);
  xpath_result_free(r);
  // An argument with no items succeeds with *function still NULL; an item whose text came back
  // NULL fails.
  return !first || *function;
}

QuorvelXPathResult *hof_call(XPathEvalContext *ctx, const char *function, char **arguments, size_t count) {
  // Clearing the message first lets an empty one after the call mean that no specific error was
  // reported, so the general text below never overwrites a better one.
  ctx->message[0] = '\0';
  // Only a change in this counter matters, so allocation failures from before the call do not
  // spoil its result.
  unsigned long failures_before = qv::failed_allocations();
  QuorvelXPathResult *r = xpath_call_function_item(ctx, function, arguments, count);
  // A call that lost an allocation on the way may hand back a value built
  // from what it lacked (an unbound parameter reads as NaN): never use it.
  if (r && qv::failed_allocations() != failures_before) {
    xpath_result_free(r);
    r = nullptr;
    xpath_context_error(ctx, "out of memory");
  }
  if (!r && ctx->message[0] == '\0') xpath_context_error(ctx, "A function item was expected");
  return r;
}

bool hof_truth(const QuorvelXPathResult *result) {
  switch (result->kind) {
    case QUORVEL_XPATH_NODESET:
      return !fn_is_empty_nodeset(result);
    case QUORVEL_XPATH_BOOLEAN:
      return result->value.boolean != 0;
    case QUORVEL_XPATH_NUMBER:
      // NaN compares unequal to 0, so it would count as true without the second test.
      return result->value.number != 0 && !std::isnan(result->value.number);
    case QUORVEL_XPATH_STRING:
      return result->value.string && result->value.string[0] != '\0';
    default:
      return false;
  }
}

namespace {

// Takes over the item: if it cannot be added it is disposed of here. A NULL item counts as
// failure, so a failed copy can be passed straight in.
bool push_node(XPathNodeArray *array, QuorvelNode *item) {
  if (item == nullptr) return false;
  if (xpath_nodeset_add(array, item) == QUORVEL_OK) return true;
  xpath_nodeset_dispose_node(item);
  return false;
}

}  // namespace

bool seq_push_result(XPathEvalContext *ctx, QuorvelXPathResult *seq, const QuorvelXPathResult *result) {
  XPathNodeArray *out = seq->value.nodes;
  if (result->kind != QUORVEL_XPATH_NODESET) {
    char *text = xpath_item_text_of(ctx, result);
    QuorvelNode *item = text ? as_segment_node(text, std::strlen(text)) : nullptr;
    xq_carrier_keep_type(item, result->type_name);
    bool ok = text && push_node(out, item);
    qv::rt_free(text);
    return ok;
  }
  const XPathNodeArray *items = result->value.nodes;
  // The attribute and namespace copies added below belong to this sequence, so it must be marked
  // as their owner.
  out->owns_attributes = 1;
  out->owns_namespaces = 1;
  for (uint64_t i = 0; items && i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item)) continue;
    bool pseudo = item->kind == QUORVEL_NODE_ITEM || item->kind == QUORVEL_NODE_ATTRIBUTE ||
                  item->kind == QUORVEL_NODE_NAMESPACE;
    // Pseudo nodes are copied so they can outlive the result, while other nodes are added by
    // pointer. A failure partway leaves the earlier items in the sequence for the caller to
    // discard.
    if (pseudo ? !push_node(out, xpath_pseudo_node_copy(item)) : xpath_nodeset_add(out, item) != QUORVEL_OK)
      return false;
  }
  return true;
}

namespace {

// The value a fold's accumulator text stands for: a plain text as a string,
// a boolean as a boolean, anything else (typed atomics, nodes, maps,
// arrays, function items, sequences) with its items and types.
QuorvelXPathResult *fold_result_text(XPathEvalContext *ctx, const char *text) {
  // Derived types are tested first, since a text without the carrier mark would otherwise become a
  // plain string and lose its type.
  if (carrier_derived_code(text) != 0) return xpath_item_text_result(ctx, text);
  if (text[0] != kCarrierMark) return fn_string_result_copy(text[0] == kCarrierPlainMark ? text + 1 : text);
  if (text[1] == kCarrierBoolean) return fn_boolean_result(text[2] == 't');
  return xpath_item_text_result(ctx, text);
}

}  // namespace

QuorvelXPathResult *fold_result_of(XPathEvalContext *ctx, char *text) {
  QuorvelXPathResult *r = text ? fold_result_text(ctx, text) : nullptr;
  qv::rt_free(text);
  return r;
}

QuorvelXPathResult *finish_seq(QuorvelXPathResult *seq, bool ok) {
  if (ok) return seq;
  xpath_result_free(seq);
  return nullptr;
}
