// Mapping an expression over a set's items to their string values.
#include "xpath/eval/map_over.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/index/doc_order.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

// Evaluates an expression once for each item of a set, with that item as the focus, and collects
// what comes out into a new sequence. One mapper reduces each value to a text carrier; the other
// keeps node sets as nodes and typed values as typed carriers. Both overwrite the caller's context
// in place, so the old focus must come back on success and failure alike: one mapper does this by
// hand, the other through SavedFocus, whose destructor writes the fields back. The ordering check
// is a separate step on a finished set.
struct SavedFocus {
  explicit SavedFocus(XPathEvalContext *c) : ctx(c), node(c->context_node), position(c->position), size(c->size) {}
  ~SavedFocus() {
    ctx->context_node = node;
    ctx->position = position;
    ctx->size = size;
  }
  XPathEvalContext *ctx;
  QuorvelNode *node;
  uint64_t position;
  uint64_t size;
};

}  // namespace

XPathNodeArray *xpath_map_fn_over(XPathEvalContext *ctx, const XPathNodeArray *source, const XPathAstNode *expr) {
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  out->owns_carriers = 1;
  out->sequence = 1;
  if (source == nullptr) return out;
  QuorvelNode *saved_node = ctx->context_node;
  uint64_t saved_position = ctx->position;
  uint64_t saved_size = ctx->size;
  bool ok = true;
  for (uint64_t i = 0; i < source->count && ok; ++i) {
    ctx->context_node = source->items[i];
    // Positions are 1-based: for three source items they run 1, 2, 3 while size stays 3.
    ctx->position = i + 1;
    ctx->size = source->count;
    QuorvelXPathResult *value = evaluate_expr(ctx, expr);
    // Leaves the loop instead of returning, so that the focus is still restored below.
    if (value == nullptr) {
      ok = false;
      break;
    }
    char *text = xpath_value_text(ctx, value);
    xpath_result_free(value);
    QuorvelNode *carrier = text != nullptr ? xpath_carrier_plain_new(text) : nullptr;
    qv::rt_free(text);
    ok = carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK;
    // A carrier that was not added is not reached by freeing the sequence, so it is released here.
    if (!ok) xpath_nodeset_dispose_node(carrier);
  }
  ctx->context_node = saved_node;
  ctx->position = saved_position;
  ctx->size = saved_size;
  if (ok) return out;
  xpath_nodeset_free(out);
  return nullptr;
}

XPathNodeArray *xpath_map_items_over(XPathEvalContext *ctx, const XPathNodeArray *source, const XPathAstNode *expr) {
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  out->owns_carriers = 1;
  out->sequence = 1;
  if (source == nullptr) return out;
  // Declared after the early returns, which leave the focus untouched; from here every return
  // restores it.
  SavedFocus focus(ctx);
  for (uint64_t i = 0; i < source->count; ++i) {
    ctx->context_node = source->items[i];
    ctx->position = i + 1;
    ctx->size = source->count;
    QuorvelXPathResult *value = evaluate_expr(ctx, expr);
    bool ok = value != nullptr;
    if (ok && value->kind == QUORVEL_XPATH_NODESET) {
      // Results are flattened: if three items give (a, b), an empty set and 5, the output is a, b
      // and a carrier of 5.
      ok = value->value.nodes == nullptr || xpath_nodeset_move_items(out, value->value.nodes) == QUORVEL_OK;
    } else if (ok) {
      // An atomic value keeps its type: `1 ! 5` is an xs:integer.
      QuorvelNode *carrier = xpath_value_carrier(ctx, value);
      ok = carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK;
      if (!ok) xpath_nodeset_dispose_node(carrier);
    }
    // Comes after the move, since the node array belongs to the result being freed.
    xpath_result_free(value);
    if (!ok) {
      xpath_nodeset_free(out);
      return nullptr;
    }
  }
  return out;
}

bool xpath_order_path_step(XPathEvalContext *ctx, XPathNodeArray *set) {
  // Fewer than two items can be neither mixed nor out of order.
  if (set == nullptr || set->count < 2) return true;
  bool nodes = false;
  bool items = false;
  for (uint64_t i = 0; i < set->count; ++i) {
    // Markers count as neither kind, so they cannot cause the error.
    if (xpath_item_is_marker(set->items[i])) continue;
    (set->items[i]->kind == QUORVEL_NODE_ITEM ? items : nodes) = true;
  }
  if (nodes && items) {
    xpath_context_error(ctx, "XPTY0018: a path step gives both nodes and atomic values");
    std::memcpy(ctx->error_code, "XPTY0018", 9);
    return false;
  }
  // With atomic values alone nothing is sorted: 3, 1, 3 stays 3, 1, 3.
  return !nodes || xpath_nodeset_sort_doc_order(ctx->document, set, 0) == 0;
}
