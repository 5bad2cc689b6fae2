// The binding tuples of a FLWOR expression and the helpers its clauses
// share: a table of item sequences, one row per tuple, and the bindings of
// one row for an evaluation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/variable_scope.h"


// The binding tuples: `width` cells per row, one item sequence per
// variable named in `names` (borrowed from the syntax tree).
struct FlworTable {
  qv::GrowableArray<const char *, 8> names;
  qv::GrowableArray<XPathNodeArray *, 8> cells;
  size_t row_count = 0;
  size_t rows() const { return row_count; }
  XPathNodeArray **row(size_t r) { return cells.data() + r * names.size(); }
  FlworTable() = default;
  FlworTable(const FlworTable &) = delete;
  FlworTable &operator=(const FlworTable &) = delete;
  ~FlworTable() { clear(); }
  void clear() {
    for (size_t i = 0; i < cells.size(); ++i) xpath_nodeset_free(cells[i]);
    cells.clear();
    row_count = 0;
  }
};

// Variables bound for one evaluation, released in reverse order.
class FlworBindings {
 public:
  explicit FlworBindings(XPathEvalContext *ctx) : ctx_(ctx) {}
  FlworBindings(const FlworBindings &) = delete;
  FlworBindings &operator=(const FlworBindings &) = delete;
  ~FlworBindings() {
    for (size_t i = made_.size(); i-- > 0;) xpath_unbind(ctx_->variables, made_[i].name, &made_[i].hidden);
  }
  // Binds a copy of the items (taken over when `take`).
  bool bind(const char *name, XPathNodeArray *items, bool take) {
    if (name == nullptr || name[0] == '\0') {
      if (take) xpath_nodeset_free(items);
      return true;
    }
    XPathNodeArray *copy = take ? items : (items != nullptr ? xpath_nodeset_deep_copy(items) : nullptr);
    if (copy == nullptr) return false;
    Made made{name, {}};
    if (!made_.push(made)) {
      xpath_nodeset_free(copy);
      return false;
    }
    Made &slot = made_.back();
    if (xpath_bind_nodes(ctx_->variables, name, copy, &slot.hidden)) return true;
    made_.pop();
    return false;
  }
  bool bind_row(FlworTable &table, size_t r) {
    for (size_t i = 0; i < table.names.size(); ++i)
      if (!bind(table.names[i], table.row(r)[i], false)) return false;
    return true;
  }

 private:
  struct Made {
    const char *name;
    XPathHiddenVariable hidden;
  };
  XPathEvalContext *ctx_;
  qv::GrowableArray<Made, 16> made_;
};

XPathNodeArray *flwor_new_sequence();
// Appends copies of items [from, to) of the source (pseudo-nodes copied).
bool flwor_append_items(XPathNodeArray *target, const XPathNodeArray *source, uint64_t from, uint64_t to);
// Appends every item of the source, moving the pseudo-nodes it owns (their
// slots there become markers) and copying the ones it borrows.
bool flwor_take_items(XPathNodeArray *target, XPathNodeArray *source);
XPathNodeArray *flwor_slice(const XPathNodeArray *source, uint64_t from, uint64_t to);
XPathNodeArray *flwor_position_items(uint64_t position);
QuorvelXPathResult *flwor_evaluate_in_row(XPathEvalContext *ctx, FlworTable &table, size_t r, const XPathAstNode *expression);
// Copies row r of `from` to the end of `to` and adds the `extra` cells
// (taken over).
bool flwor_copy_row(FlworTable &from, size_t r, FlworTable &to, XPathNodeArray *const *extra, size_t extra_count);
// `to` gets the names of `from` and then the added ones.
bool flwor_widen_names(FlworTable &from, FlworTable &to, const char *const *added, size_t count);
// On success the table takes the next one's rows; on failure (or when they
// cannot be moved) it keeps its own. Gives whether it took them.
bool flwor_finish_table(FlworTable &table, FlworTable &next, bool ok);

// Adds one column named `name`: the value of the expression in each row,
// or (NULL expression) the row's position.
bool flwor_add_column(XPathEvalContext *ctx, const char *name, const XPathAstNode *expression, FlworTable &table);

// A run of for, let, where and count clauses over every row of the table:
// with a return expression its values are appended to `out`; without one
// (NULL) the table becomes the tuples the run gives.
bool flwor_is_streaming(const XPathAstNode *clause);
struct FlworOutput;
bool flwor_stream(XPathEvalContext *ctx, const XPathAstNode *const *clauses, size_t count, FlworTable &table,
                  const XPathAstNode *result, FlworOutput *out);
// The values of the return expression. The first stays as it is until a
// second comes, so that a single atomic value keeps its own kind.
struct FlworOutput {
  XPathNodeArray *items = nullptr;
  QuorvelXPathResult *first = nullptr;
  size_t values = 0;
};
// Adds a value (taken over) to the output.
bool flwor_append_value(XPathEvalContext *ctx, QuorvelXPathResult *value, FlworOutput *out);

// The clauses that reshape the table: order by, group by, windows.
bool flwor_order(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table);
bool flwor_group(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table);
bool flwor_window(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table);
