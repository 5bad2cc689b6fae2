// The FLWOR tuple stream: enumeration, grouping, the post-group `where`,
// ordering and the return values collected into one result.
//
// A query that neither groups nor orders evaluates its return expression
// on each tuple as the enumeration produces it; the others keep their
// tuples, rebinding each one for the later steps.
#include "xquery/tuple_stream.h"

#include "core/alloc.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xpath/value_carrier.h"

QuorvelXPathResult *xq_evaluate(XPathEvalContext *ctx, const XPathAstNode *expression) {
  unsigned long failures = qv::failed_allocations();
  QuorvelXPathResult *result = evaluate_expr(ctx, expression);
  if (qv::failed_allocations() == failures) return result;
  xpath_result_free(result);
  return nullptr;
}

QuorvelXPathResult *xq_evaluate_soft(XPathEvalContext *ctx, const XPathAstNode *expression, bool *hard) {
  unsigned long failures = qv::failed_allocations();
  QuorvelXPathResult *result = xpath_evaluate_operand(ctx, expression, hard);
  if (qv::failed_allocations() != failures) {
    *hard = true;
    xpath_result_free(result);
    result = nullptr;
  }
  return result;
}

XqCollector::~XqCollector() {
  xpath_result_free(result_);
  xpath_result_free(pending_);
}

bool XqCollector::start() {
  result_ = xpath_empty_sequence();
  if (result_ == nullptr) return false;
  result_->value.nodes->owns_carriers = 1;
  return true;
}

bool XqCollector::add(QuorvelXPathResult *value) {
  ++tuples_;
  if (pending_ != nullptr) {
    QuorvelXPathResult *held = pending_;
    pending_ = nullptr;
    if (!append(held)) {
      xpath_result_free(value);
      return false;
    }
  }
  if (value == nullptr) return true;
  // The value of a single tuple is the result as it is, unless a second
  // tuple follows.
  if (tuples_ == 1 && value->kind != QUORVEL_XPATH_NODESET) {
    pending_ = value;
    return true;
  }
  return append(value);
}

namespace {

bool add_text(XPathNodeArray *out, char *text) {
  if (text == nullptr) return false;
  QuorvelNode *carrier = xpath_carrier_plain_new(text);
  qv::rt_free(text);
  if (carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK) return true;
  xpath_nodeset_dispose_node(carrier);
  return false;
}

}  // namespace

bool XqCollector::append(QuorvelXPathResult *value) {
  XPathNodeArray *out = result_->value.nodes;
  bool ok = true;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    ok = add_text(out, xpath_value_text(&ev_->ctx, value));
  } else if (const XPathNodeArray *items = value->value.nodes) {
    bool elements = false;
    for (uint64_t i = 0; !elements && i < items->count; ++i)
      elements = !xpath_item_is_marker(items->items[i]) && items->items[i]->kind == QUORVEL_NODE_ELEMENT;
    // Elements are kept and the other items dropped; without elements
    // every item becomes a text item of its string value.
    for (uint64_t i = 0; ok && i < items->count; ++i) {
      QuorvelNode *item = items->items[i];
      if (xpath_item_is_marker(item)) continue;
      if (elements)
        ok = item->kind != QUORVEL_NODE_ELEMENT || xpath_nodeset_add(out, item) == QUORVEL_OK;
      else
        ok = add_text(out, get_node_text(item));
    }
  }
  xpath_result_free(value);
  return ok;
}

QuorvelXPathResult *XqCollector::finish() {
  QuorvelXPathResult *taken = pending_ != nullptr ? pending_ : result_;
  if (pending_ != nullptr) {
    pending_ = nullptr;
  } else {
    result_ = nullptr;
  }
  return taken;
}

namespace {

// Evaluates the return expression for the bound tuple; a failure adds
// nothing unless memory ran out.
bool return_value(XqEvaluation *ev, XqCollector &collector) {
  bool hard = false;
  QuorvelXPathResult *value = xq_evaluate_soft(&ev->ctx, ev->query->return_expression, &hard);
  return !hard && collector.add(value);
}

bool emit_return(XqEvaluation *ev, void *state) { return return_value(ev, *static_cast<XqCollector *>(state)); }

bool emit_record(XqEvaluation *ev, void *state) {
  XqTuple *tuple = xq_tuple_record(ev);
  return tuple != nullptr && static_cast<XqTupleList *>(state)->append(tuple);
}

bool keep_after_group(XqEvaluation *ev, const XqClauseNames &names, XqTupleList &tuples) {
  const XPathAstNode *where = ev->query->where_after_group;
  if (where == nullptr) return true;
  size_t kept = 0;
  for (size_t t = 0; t < tuples.count; ++t) {
    XqTuple *tuple = tuples.items[t];
    bool hard = false;
    QuorvelXPathResult *verdict = nullptr;
    if (xq_rebind(ev, names, tuple)) verdict = xq_evaluate_soft(&ev->ctx, where, &hard);
    else hard = true;
    bool holds = verdict != nullptr && xpath_to_boolean(verdict);
    xpath_result_free(verdict);
    if (hard) {
      // Keep the list whole so that every tuple is still freed.
      for (size_t rest = t; rest < tuples.count; ++rest) tuples.items[kept++] = tuples.items[rest];
      tuples.count = kept;
      return false;
    }
    if (holds) {
      tuples.items[kept++] = tuple;
    } else {
      xq_tuple_free(tuple);
    }
  }
  tuples.count = kept;
  return true;
}

QuorvelXPathResult *run_buffered(XqEvaluation *ev, XqCollector &collector) {
  const QuorvelXQuery *query = ev->query;
  XqClauseNames names;
  XqTupleList tuples;
  bool ok = names.load(query) && xq_enumerate(ev, XqTupleSink{emit_record, &tuples});
  if (ok && query->group_key_count > 0) ok = xq_group(ev, names, tuples) && keep_after_group(ev, names, tuples);
  ok = ok && xq_order(ev, names, tuples);
  for (size_t t = 0; ok && t < tuples.count; ++t) ok = xq_rebind(ev, names, tuples.items[t]) && return_value(ev, collector);
  // Variables bound from the tuples go before the tuples do.
  xq_unbind_all(ev, names);
  return ok ? collector.finish() : nullptr;
}

}  // namespace

QuorvelXPathResult *xq_tuple_stream(XqEvaluation *ev) {
  const QuorvelXQuery *query = ev->query;
  XqCollector collector(ev);
  if (!collector.start()) return nullptr;
  if (query->group_key_count > 0 || query->order_key_count > 0) return run_buffered(ev, collector);
  if (!xq_enumerate(ev, XqTupleSink{emit_return, &collector})) return nullptr;
  return collector.finish();
}
