// The FLWOR expression run as a tuple stream: for, let, where and count
// stream their tuples to the next clause; order by, group by and windows
// need every tuple and turn the table of tuples they receive into the next
// one (windows add a row per window, order by sorts the rows, group by
// merges them). The return expression is evaluated once per tuple.
#include "xpath/values/conversions.h"
#include "xpath/eval/flwor_table.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

// Appends the items of a value to the output: nodes as nodes (pseudo-nodes
// as copies) and atomic values as their carriers.
void append_items(XPathEvalContext *ctx, QuorvelXPathResult *value, XPathNodeArray *out, bool &ok) {
  if (value->kind != QUORVEL_XPATH_NODESET) {
    QuorvelNode *carrier = xpath_value_carrier(ctx, value);
    ok = carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK;
    if (!ok) xpath_nodeset_dispose_node(carrier);
    return;
  }
  // The value is freed right after: its own pseudo-nodes move rather than
  // being copied.
  XPathNodeArray *nodes = value->value.nodes;
  if (nodes != nullptr) ok = xpath_nodeset_reserve(out, out->count + nodes->count) == QUORVEL_OK;
  for (uint64_t i = 0; ok && nodes != nullptr && i < nodes->count; ++i)
    ok = xpath_nodeset_take_item(out, nodes, i);
}

bool run_clause(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table) {
  if (clause->kind != XPATH_AST_OPERATOR) return false;
  switch (ast_operator(clause)) {
    case XPATH_OP_FLWOR_ORDER: return flwor_order(ctx, clause, table);
    case XPATH_OP_FLWOR_GROUP: return flwor_group(ctx, clause, table);
    case XPATH_OP_FLWOR_WINDOW: return flwor_window(ctx, clause, table);
    default: return false;
  }
}

}  // namespace

bool flwor_append_value(XPathEvalContext *ctx, QuorvelXPathResult *value, FlworOutput *out) {
  if (value == nullptr) return false;
  if (++out->values == 1 && value->kind != QUORVEL_XPATH_NODESET) {
    out->first = value;
    return true;
  }
  bool ok = true;
  if (out->first != nullptr) {
    append_items(ctx, out->first, out->items, ok);
    xpath_result_free(out->first);
    out->first = nullptr;
  }
  if (ok) append_items(ctx, value, out->items, ok);
  xpath_result_free(value);
  return ok;
}

QuorvelXPathResult *evaluate_flwor(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count < 2) return nullptr;
  XPathScope scope;
  if (!xpath_scope_open(&scope, ctx)) return nullptr;
  FlworOutput output;
  XPathNodeArray *out = output.items = flwor_new_sequence();
  bool ok = out != nullptr;
  if (ok) out->owns_attributes = out->owns_namespaces = 1;
  {
    FlworTable table;
    table.row_count = 1;  // one empty tuple to start from
    // Runs of streaming clauses go through the table only where a clause
    // that needs every tuple follows them.
    const XPathAstNode *const *clauses = node->children;
    size_t count = static_cast<size_t>(node->child_count) - 1;
    size_t i = 0;
    while (ok) {
      size_t run = i;
      while (run < count && flwor_is_streaming(clauses[run])) ++run;
      if (run == count) {
        ok = flwor_stream(ctx, clauses + i, run - i, table, clauses[count], &output);
        break;
      }
      if (run > i) ok = flwor_stream(ctx, clauses + i, run - i, table, nullptr, nullptr);
      ok = ok && run_clause(ctx, clauses[run], table);
      i = run + 1;
    }
  }
  xpath_scope_close(&scope);
  if (!ok || output.first != nullptr) {
    xpath_nodeset_free(out);
    return ok ? output.first : (xpath_result_free(output.first), nullptr);
  }
  return xpath_nodeset_result(out);
}
