// The binding-tuple table of FLWOR expressions: item sequences, row
// copies and the bindings of one row.
#include <charconv>

#include "xpath/values/carrier_format.h"
#include "xpath/eval/flwor_table.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"


XPathNodeArray *flwor_new_sequence() {
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes != nullptr) {
    nodes->sequence = 1;
    nodes->owns_carriers = 1;
  }
  return nodes;
}

// Appends copies of items [from, to) of the source (pseudo-nodes copied).
bool flwor_append_items(XPathNodeArray *target, const XPathNodeArray *source, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) {
    QuorvelNode *item = source->items[i];
    if (xpath_item_is_marker(item)) continue;
    if (!xpath_nodeset_add_item_copy(target, item)) return false;
  }
  return true;
}

bool flwor_take_items(XPathNodeArray *target, XPathNodeArray *source) {
  for (uint64_t i = 0; i < source->count; ++i)
    if (!xpath_nodeset_take_item(target, source, i)) return false;
  return true;
}

XPathNodeArray *flwor_slice(const XPathNodeArray *source, uint64_t from, uint64_t to) {
  XPathNodeArray *nodes = flwor_new_sequence();
  if (nodes != nullptr && !flwor_append_items(nodes, source, from, to)) {
    xpath_nodeset_free(nodes);
    return nullptr;
  }
  return nodes;
}

XPathNodeArray *flwor_position_items(uint64_t position) {
  char text[32] = {kCarrierMark, kCarrierNumber};
  const char *end = std::to_chars(text + 2, text + sizeof text, position).ptr;
  return xpath_single_carrier_set(text, static_cast<size_t>(end - text));
}


QuorvelXPathResult *flwor_evaluate_in_row(XPathEvalContext *ctx, FlworTable &table, size_t r, const XPathAstNode *expression) {
  FlworBindings bindings(ctx);
  if (!bindings.bind_row(table, r)) return nullptr;
  return evaluate_expr(ctx, expression);
}

namespace {

// Puts row r of `from` into `to` (whose width is at least as large), copied
// or moved (its cells in `from` left empty), and fills the added columns
// from `extra` (taken over).
bool put_row(FlworTable &from, size_t r, FlworTable &to, XPathNodeArray *const *extra, size_t extra_count, bool move) {
  bool ok = true;
  for (size_t i = 0; i < from.names.size(); ++i) {
    XPathNodeArray *&cell = from.row(r)[i];
    XPathNodeArray *copy = !ok ? nullptr : move ? cell : xpath_nodeset_deep_copy(cell);
    ok = copy != nullptr && to.cells.push(copy);
    if (ok && move) cell = nullptr;
    if (!ok && !move) xpath_nodeset_free(copy);
  }
  for (size_t i = 0; i < extra_count; ++i) {
    if (ok && to.cells.push(extra[i])) continue;
    ok = false;
    xpath_nodeset_free(extra[i]);
  }
  if (ok) ++to.row_count;
  return ok;
}

}  // namespace

bool flwor_copy_row(FlworTable &from, size_t r, FlworTable &to, XPathNodeArray *const *extra, size_t extra_count) {
  return put_row(from, r, to, extra, extra_count, false);
}

bool flwor_widen_names(FlworTable &from, FlworTable &to, const char *const *added, size_t count) {
  for (size_t i = 0; i < from.names.size(); ++i)
    if (!to.names.push(from.names[i])) return false;
  for (size_t i = 0; i < count; ++i)
    if (!to.names.push(added[i])) return false;
  return true;
}

bool flwor_finish_table(FlworTable &table, FlworTable &next, bool ok) {
  if (ok) {
    table.clear();
    // The cells move: the next table gives them up once all are in place.
    table.names.clear();
    for (size_t i = 0; i < next.names.size(); ++i) ok = ok && table.names.push(next.names[i]);
    for (size_t i = 0; i < next.cells.size(); ++i) ok = ok && table.cells.push(next.cells[i]);
    if (!ok) {
      table.cells.clear();
      table.row_count = 0;
      return false;
    }
    table.row_count = next.row_count;
    next.cells.clear();
    next.row_count = 0;
  }
  return ok;
}

// Adds one column: the value of the expression, or the row's position.
bool flwor_add_column(XPathEvalContext *ctx, const char *name, const XPathAstNode *expression, FlworTable &table) {
  FlworTable next;
  bool ok = flwor_widen_names(table, next, &name, 1);
  for (size_t r = 0; ok && r < table.rows(); ++r) {
    XPathNodeArray *value =
        expression != nullptr ? xpath_result_take_items(ctx, flwor_evaluate_in_row(ctx, table, r, expression)) : flwor_position_items(r + 1);
    // Row r is not read again: its cells move.
    ok = value != nullptr && put_row(table, r, next, &value, 1, true);
  }
  return flwor_finish_table(table, next, ok);
}

