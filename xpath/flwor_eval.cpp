// The FLWOR expression run as a tuple stream: each clause turns the table
// of binding tuples it receives into the next one (for and windows add a
// row per item or window, let and count add a column, where drops rows,
// order by sorts them, group by merges them), then the return expression
// is evaluated once per row. The clauses run in a loop; the table lives on
// the heap.
#include "xpath/conversions.h"
#include "xpath/flwor_table.h"
#include "xpath/form_dispatch.h"
#include "xpath/pseudo_node.h"
#include "xpath/result.h"
#include "xpath/value_carrier.h"

namespace {

// ---- for, let, count, where ----

bool run_for(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table) {
  const char *added[2] = {clause->text, clause->prefix != nullptr ? clause->prefix : ""};
  FlworTable next;
  bool ok = flwor_widen_names(table, next, added, 2);
  for (size_t r = 0; ok && r < table.rows(); ++r) {
    XPathNodeArray *input = xpath_result_take_items(ctx, flwor_evaluate_in_row(ctx, table, r, clause->children[0]));
    ok = input != nullptr;
    uint64_t n = ok ? input->count : 0;
    for (uint64_t i = 0; ok && i < n; ++i) {
      XPathNodeArray *extra[2] = {flwor_slice(input, i, i + 1), flwor_position_items(i + 1)};
      ok = extra[0] != nullptr && extra[1] != nullptr;
      if (ok) ok = flwor_copy_row(table, r, next, extra, 2);
      else xpath_nodeset_free(extra[0]), xpath_nodeset_free(extra[1]);
    }
    if (ok && n == 0 && clause->value_comparison) {
      XPathNodeArray *extra[2] = {flwor_new_sequence(), flwor_position_items(0)};
      ok = extra[0] != nullptr && extra[1] != nullptr;
      if (ok) ok = flwor_copy_row(table, r, next, extra, 2);
      else xpath_nodeset_free(extra[0]), xpath_nodeset_free(extra[1]);
    }
    xpath_nodeset_free(input);
  }
  return flwor_finish_table(table, next, ok);
}

bool run_where(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table) {
  FlworTable next;
  bool ok = flwor_widen_names(table, next, nullptr, 0);
  for (size_t r = 0; ok && r < table.rows(); ++r) {
    QuorvelXPathResult *verdict = flwor_evaluate_in_row(ctx, table, r, clause->children[0]);
    ok = verdict != nullptr;
    bool holds = ok && xpath_to_boolean(verdict) != 0;
    xpath_result_free(verdict);
    if (ok && holds) ok = flwor_copy_row(table, r, next, nullptr, 0);
  }
  return flwor_finish_table(table, next, ok);
}

// The return value of each row, its items appended to the output: nodes as
// nodes (pseudo-nodes as copies) and atomic values as their carriers.
bool run_return(XPathEvalContext *ctx, const XPathAstNode *expression, FlworTable &table, XPathNodeArray *out) {
  for (size_t r = 0; r < table.rows(); ++r) {
    QuorvelXPathResult *value = flwor_evaluate_in_row(ctx, table, r, expression);
    if (value == nullptr) return false;
    bool ok = true;
    if (value->kind != QUORVEL_XPATH_NODESET) {
      QuorvelNode *carrier = xpath_value_carrier(ctx, value);
      ok = carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK;
      if (!ok) xpath_nodeset_dispose_node(carrier);
    } else if (value->value.nodes != nullptr) {
      const XPathNodeArray *nodes = value->value.nodes;
      for (uint64_t i = 0; ok && i < nodes->count; ++i) {
        QuorvelNode *item = nodes->items[i];
        if (xpath_item_is_marker(item)) continue;
        QuorvelNode *kept = xpath_is_pseudo_node(item) ? xpath_pseudo_node_copy(item) : item;
        ok = kept != nullptr && xpath_nodeset_add(out, kept) == QUORVEL_OK;
        if (!ok && kept != item) xpath_nodeset_dispose_node(kept);
      }
    }
    xpath_result_free(value);
    if (!ok) return false;
  }
  return true;
}

bool run_clause(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table) {
  if (clause->kind != XPATH_AST_OPERATOR) return false;
  switch (ast_operator(clause)) {
    case XPATH_OP_FLWOR_FOR: return clause->child_count == 1 && run_for(ctx, clause, table);
    case XPATH_OP_FLWOR_LET: return clause->child_count == 1 && flwor_add_column(ctx, clause->text, clause->children[0], table);
    case XPATH_OP_FLWOR_COUNT: return flwor_add_column(ctx, clause->text, nullptr, table);
    case XPATH_OP_FLWOR_WHERE: return clause->child_count == 1 && run_where(ctx, clause, table);
    case XPATH_OP_FLWOR_ORDER: return flwor_order(ctx, clause, table);
    case XPATH_OP_FLWOR_GROUP: return flwor_group(ctx, clause, table);
    case XPATH_OP_FLWOR_WINDOW: return flwor_window(ctx, clause, table);
    default: return false;
  }
}

}  // namespace

QuorvelXPathResult *evaluate_flwor(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count < 2) return nullptr;
  XPathScope scope;
  if (!xpath_scope_open(&scope, ctx)) return nullptr;
  XPathNodeArray *out = flwor_new_sequence();
  bool ok = out != nullptr;
  if (ok) out->owns_attributes = out->owns_namespaces = 1;
  {
    FlworTable table;
    table.row_count = 1;  // one empty tuple to start from
    for (uint64_t i = 0; ok && i + 1 < node->child_count; ++i) ok = run_clause(ctx, node->children[i], table);
    ok = ok && run_return(ctx, node->children[node->child_count - 1], table, out);
  }
  xpath_scope_close(&scope);
  if (!ok) {
    xpath_nodeset_free(out);
    return nullptr;
  }
  return xpath_nodeset_result(out);
}
