// Tumbling and sliding windows of a FLWOR expression: for each tuple, the
// windows of its input sequence, found by evaluating the start condition at
// each item and the end condition at each item from the window's start.
#include "xpath/values/conversions.h"
#include "xpath/eval/flwor_table.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

// The columns a window adds: the window, then the start edge's four
// variables, then the end edge's (when there is one).
size_t edge_names(const XPathAstNode *edge, const char **names) {
  names[0] = edge->text != nullptr ? edge->text : "";
  names[1] = edge->prefix != nullptr ? edge->prefix : "";
  names[2] = edge->second_text != nullptr ? edge->second_text : "";
  names[3] = edge->child_count > 1 ? edge->children[1]->text : "";
  return 4;
}

void edge_cells(const XPathNodeArray *input, uint64_t at, XPathNodeArray **cells) {
  uint64_t n = input->count;
  cells[0] = flwor_slice(input, at - 1, at);
  cells[1] = flwor_position_items(at);
  cells[2] = flwor_slice(input, at > 1 ? at - 2 : 0, at > 1 ? at - 1 : 0);
  cells[3] = flwor_slice(input, at < n ? at : n, at < n ? at + 1 : n);
}

// The variables of an edge at the 1-based position `at` of the input.
bool bind_edge(FlworBindings &bindings, const XPathAstNode *edge, const XPathNodeArray *input, uint64_t at) {
  const char *names[4];
  XPathNodeArray *cells[4];
  edge_names(edge, names);
  edge_cells(input, at, cells);
  bool ok = true;
  for (size_t i = 0; i < 4; ++i) {
    if (ok) ok = bindings.bind(names[i], cells[i], true);
    else xpath_nodeset_free(cells[i]);
  }
  return ok;
}

struct WindowScan {
  XPathEvalContext *ctx;
  FlworTable *table;
  size_t row;
  const XPathNodeArray *input;
  const XPathAstNode *start;
  const XPathAstNode *end;  // NULL without an end condition
  bool failed = false;

  // The condition of `edge` holds with the start edge at `s` (and the end
  // edge at `e` when e > 0).
  bool holds(const XPathAstNode *edge, uint64_t s, uint64_t e) {
    FlworBindings bindings(ctx);
    if (!bindings.bind_row(*table, row) || !bind_edge(bindings, start, input, s) ||
        (e > 0 && !bind_edge(bindings, end, input, e))) {
      failed = true;
      return false;
    }
    QuorvelXPathResult *verdict = evaluate_expr(ctx, edge->children[0]);
    if (verdict == nullptr) {
      failed = true;
      return false;
    }
    bool yes = xpath_to_boolean(verdict) != 0;
    xpath_result_free(verdict);
    return yes;
  }
};

bool add_window(WindowScan &scan, FlworTable &next, uint64_t s, uint64_t e) {
  XPathNodeArray *cells[9] = {};
  size_t count = 5;
  cells[0] = flwor_slice(scan.input, s - 1, e);
  edge_cells(scan.input, s, cells + 1);
  if (scan.end != nullptr) {
    edge_cells(scan.input, e, cells + 5);
    count = 9;
  }
  bool ok = true;
  for (size_t i = 0; i < count; ++i) ok = ok && cells[i] != nullptr;
  if (ok) return flwor_copy_row(*scan.table, scan.row, next, cells, count);
  for (size_t i = 0; i < count; ++i) xpath_nodeset_free(cells[i]);
  return false;
}

// The windows of one row's input appended to `next`.
bool scan_windows(WindowScan &scan, FlworTable &next, bool sliding) {
  uint64_t n = scan.input->count;
  bool only_end = scan.end != nullptr && scan.end->value_comparison != 0;
  uint64_t s = 1;
  while (s <= n) {
    if (!scan.holds(scan.start, s, 0)) {
      if (scan.failed) return false;
      ++s;
      continue;
    }
    uint64_t e = 0;
    if (scan.end != nullptr) {
      for (uint64_t at = s; at <= n && e == 0; ++at)
        if (scan.holds(scan.end, s, at)) e = at;
      if (scan.failed) return false;
    } else {
      // Without an end condition a window runs up to the next start.
      for (uint64_t at = s + 1; at <= n && e == 0; ++at)
        if (scan.holds(scan.start, at, 0)) e = at - 1;
      if (scan.failed) return false;
    }
    bool complete = e != 0;
    if (e == 0) e = n;
    if ((complete || !only_end) && !add_window(scan, next, s, e)) return false;
    s = sliding ? s + 1 : e + 1;
  }
  return true;
}

}  // namespace

bool flwor_window(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table) {
  if (clause->child_count < 2) return false;
  const XPathAstNode *start = clause->children[1];
  const XPathAstNode *end = clause->child_count > 2 ? clause->children[2] : nullptr;
  const char *added[9] = {clause->text};
  size_t count = 1 + edge_names(start, added + 1);
  if (end != nullptr) count += edge_names(end, added + 5);
  FlworTable next;
  bool ok = flwor_widen_names(table, next, added, count);
  for (size_t r = 0; ok && r < table.rows(); ++r) {
    XPathNodeArray *input = xpath_result_take_items(ctx, flwor_evaluate_in_row(ctx, table, r, clause->children[0]));
    ok = input != nullptr;
    WindowScan scan{ctx, &table, r, input, start, end};
    ok = ok && scan_windows(scan, next, clause->value_comparison != 0);
    xpath_nodeset_free(input);
  }
  return flwor_finish_table(table, next, ok);
}
