// Building a plan: the caller's rows are checked while they are copied, so
// the first problem met decides the status; a failed build releases what
// it copied.
#include <cstring>

#include "core/memory/alloc.h"
#include "output/plan.h"

namespace {

// Copies a string; false when memory ran out (NULL stays NULL).
bool copy_string(const char **out, const char *text) {
  *out = nullptr;
  if (!text) return true;
  *out = qv::rt_strdup(text);
  return *out != nullptr;
}

void free_string(const char *text) { qv::rt_free(const_cast<char *>(text)); }

// The count must match the allocated array. Entries that were never filled are still zero from the
// zeroed allocation, so a half-copied array can be released this way too.
void free_predicates(const QuorvelPlanPredicateRow *rows, size_t count) {
  if (!rows) return;
  for (size_t i = 0; i < count; ++i) {
    free_string(rows[i].name);
    free_string(rows[i].value);
  }
  qv::rt_free(const_cast<QuorvelPlanPredicateRow *>(rows));
}

// Frees what the row owns but not the row itself, which lies inside the plan's rows array.
// Attribute rows' output_prefix is left alone because it belongs to the caller, while the child
// rows' output_prefix is a copy and is freed.
void free_element_row(QuorvelPlanElementRow *row) {
  free_string(row->name);
  free_string(row->namespace_uri);
  free_string(row->prefix);
  if (auto *attrs = const_cast<QuorvelPlanAttrRow *>(row->attr_rows)) {
    for (uint32_t i = 0; i < row->attr_row_count; ++i) {
      free_string(attrs[i].name);
      free_string(attrs[i].namespace_uri);
      free_predicates(attrs[i].predicates, attrs[i].predicate_count);
    }
    qv::rt_free(attrs);
  }
  if (auto *children = const_cast<QuorvelPlanChildRow *>(row->child_rows)) {
    for (uint32_t i = 0; i < row->child_row_count; ++i) {
      free_string(children[i].name);
      free_string(children[i].namespace_uri);
      free_string(children[i].output_prefix);
      free_predicates(children[i].predicates, children[i].predicate_count);
    }
    qv::rt_free(children);
  }
}

// Copies `count` predicate rows into *out; the status of a failure, else 0.
int copy_predicates(const QuorvelPlanPredicateRow **out, const QuorvelPlanPredicateRow *rows, uint16_t count) {
  *out = nullptr;
  if (count == 0) return QUORVEL_OK;
  if (!rows) return QUORVEL_ERROR_MEMORY;
  auto *copy = static_cast<QuorvelPlanPredicateRow *>(qv::rt_calloc(count, sizeof(QuorvelPlanPredicateRow)));
  if (!copy) return QUORVEL_ERROR_MEMORY;
  *out = copy;
  // The array already hangs on *out, so when a copy fails midway the strings made so far are
  // released with the plan.
  for (uint16_t i = 0; i < count; ++i) {
    if (!copy_string(&copy[i].name, rows[i].name) || !copy_string(&copy[i].value, rows[i].value)) {
      return QUORVEL_ERROR_MEMORY;
    }
  }
  return QUORVEL_OK;
}

// Expects attr_row_count to hold the source count already. It is set to 0 and then raised as each
// row is begun, so free_element_row visits just the rows that may own something: a failure in the
// third of five rows leaves the count at 3.
int copy_attr_rows(QuorvelPlanElementRow *row, const QuorvelPlanAttrRow *source) {
  const uint32_t count = row->attr_row_count;
  row->attr_row_count = 0;
  auto *rows = static_cast<QuorvelPlanAttrRow *>(qv::rt_calloc(count, sizeof(QuorvelPlanAttrRow)));
  if (!rows) return QUORVEL_ERROR_MEMORY;
  row->attr_rows = rows;
  for (uint32_t i = 0; i < count; ++i) {
    const QuorvelPlanAttrRow &in = source[i];
    QuorvelPlanAttrRow &out = rows[i];
    row->attr_row_count = i + 1;
    std::memcpy(out.reserved0, in.reserved0, sizeof out.reserved0);
    out.namespace_mode = in.namespace_mode;
    // The string must stay alive for as long as the plan is used.
    out.output_prefix = in.output_prefix;  // borrowed
    if (!copy_string(&out.name, in.name)) return QUORVEL_ERROR_MEMORY;
    out.predicate_count = in.predicate_count;
    if (int status = copy_predicates(&out.predicates, in.predicates, in.predicate_count)) {
      // Without an array the count must be 0, so that the two agree when the row is freed.
      if (!out.predicates) out.predicate_count = 0;
      return status;
    }
    // In the other modes the copy's namespace_uri stays NULL, even when the caller supplied one.
    if (in.namespace_mode == 1) {
      if (!in.namespace_uri) return QUORVEL_ERROR_INVALID;
      if (!copy_string(&out.namespace_uri, in.namespace_uri)) return QUORVEL_ERROR_MEMORY;
    }
  }
  return QUORVEL_OK;
}

// Works like copy_attr_rows, with the count raised row by row. element_rows is the number of
// element rows in the plan, against which the indices of nested rows are checked.
int copy_child_rows(QuorvelPlanElementRow *row, const QuorvelPlanChildRow *source, uint32_t element_rows) {
  const uint32_t count = row->child_row_count;
  row->child_row_count = 0;
  auto *rows = static_cast<QuorvelPlanChildRow *>(qv::rt_calloc(count, sizeof(QuorvelPlanChildRow)));
  if (!rows) return QUORVEL_ERROR_MEMORY;
  row->child_rows = rows;
  for (uint32_t i = 0; i < count; ++i) {
    const QuorvelPlanChildRow &in = source[i];
    QuorvelPlanChildRow &out = rows[i];
    row->child_row_count = i + 1;
    out.kind = in.kind;
    out.type_tag = in.type_tag;
    out.element_row = in.element_row;
    out.namespace_mode = in.namespace_mode;
    out.namespace_test = in.namespace_test;
    // The sign is tested first, so the cast cannot turn -1 into a large index. With 3 element
    // rows, 0 to 2 are in range.
    const bool in_range = in.element_row >= 0 && static_cast<uint32_t>(in.element_row) < element_rows;
    // A record child must point at an existing element row, itself included, so plans may be
    // recursive.
    if (in.kind == QUORVEL_PLAN_CHILD_RECORD && !in_range) return QUORVEL_ERROR_INVALID;
    // A REMAINING child may also carry -1 in place of a row index; any other index outside the
    // range is refused.
    if (in.kind == QUORVEL_PLAN_CHILD_REMAINING && !in_range && in.element_row != -1) return QUORVEL_ERROR_INVALID;
    if (!copy_string(&out.name, in.name) || !copy_string(&out.namespace_uri, in.namespace_uri) ||
        !copy_string(&out.output_prefix, in.output_prefix)) {
      return QUORVEL_ERROR_MEMORY;
    }
    out.predicate_count = in.predicate_count;
    if (int status = copy_predicates(&out.predicates, in.predicates, in.predicate_count)) {
      if (!out.predicates) out.predicate_count = 0;
      return status;
    }
  }
  return QUORVEL_OK;
}

// Also takes a partly built plan: the row count stays 0 until the rows array exists, and rows not
// yet reached are zero-filled.
void free_plan(QuorvelPlan *plan) {
  if (!plan) return;
  for (uint32_t i = 0; i < plan->element_row_count; ++i) free_element_row(&plan->rows[i]);
  qv::rt_free(plan->rows);
  qv::rt_free(plan);
}

// The element rows' own fields, then each row's attribute and child rows.
int copy_rows(QuorvelPlan *plan, const QuorvelPlanSpec *plan_spec) {
  const uint32_t count = plan_spec->element_row_count;
  plan->rows = static_cast<QuorvelPlanElementRow *>(qv::rt_calloc(count, sizeof(QuorvelPlanElementRow)));
  if (!plan->rows) return QUORVEL_ERROR_MEMORY;
  // Set only after the allocation succeeded, because free_plan walks this many rows.
  plan->element_row_count = count;
  for (uint32_t i = 0; i < count; ++i) {
    const QuorvelPlanElementRow &in = plan_spec->element_rows[i];
    QuorvelPlanElementRow &out = plan->rows[i];
    // The first pass checks this for each row before any attribute or child row is copied. A
    // missing array in the last row is therefore reported ahead of a bad child index in the first.
    // The counts are not stored yet, so a failure here leaves them at 0 beside NULL arrays.
    if ((in.attr_row_count && !in.attr_rows) || (in.child_row_count && !in.child_rows)) return QUORVEL_ERROR_INVALID;
    out.namespace_mode = in.namespace_mode;
    out.flags = in.flags;
    // A prefix is kept only together with a namespace URI; without one it is dropped.
    if (!copy_string(&out.name, in.name) || !copy_string(&out.namespace_uri, in.namespace_uri) ||
        !copy_string(&out.prefix, in.namespace_uri ? in.prefix : nullptr)) {
      return QUORVEL_ERROR_MEMORY;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    const QuorvelPlanElementRow &in = plan_spec->element_rows[i];
    QuorvelPlanElementRow &out = plan->rows[i];
    out.attr_row_count = in.attr_row_count;
    if (out.attr_row_count) {
      // The callee needs the count stored just before, and is skipped for 0 so that no empty array
      // is allocated.
      if (int status = copy_attr_rows(&out, in.attr_rows)) return status;
    }
    out.child_row_count = in.child_row_count;
    if (out.child_row_count) {
      if (int status = copy_child_rows(&out, in.child_rows, count)) return status;
    }
  }
  return QUORVEL_OK;
}

}  // namespace

const QuorvelPlanChildRow *plan_child_row(const QuorvelPlan *plan, int64_t row, int64_t index) {
  // The 64-bit signed parameters let callers pass -1 or an unchecked sum; the 32-bit count widens
  // without changing the comparison.
  if (row < 0 || row >= plan->element_row_count) return nullptr;
  const QuorvelPlanElementRow &element = plan->rows[row];
  if (index < 0 || index >= element.child_row_count) return nullptr;
  return &element.child_rows[index];
}

extern "C" {

QUORVEL_API QuorvelPlan *quorvel_plan_build(const QuorvelPlanSpec *plan_spec, int *status) {
  // Success is stored first and overwritten on failure; status itself may be NULL.
  plan_set_status(status, QUORVEL_OK);
  if (!plan_spec || !plan_spec->element_rows || plan_spec->element_row_count == 0) {
    plan_set_status(status, QUORVEL_ERROR_NULL);
    return nullptr;
  }
  // Tested before any row is read, since the row layout depends on the version.
  if (plan_spec->abi_version != 1) {
    plan_set_status(status, QUORVEL_ERROR_INVALID);
    return nullptr;
  }
  auto *plan = static_cast<QuorvelPlan *>(qv::rt_calloc(1, sizeof(QuorvelPlan)));
  int result = plan ? copy_rows(plan, plan_spec) : QUORVEL_ERROR_MEMORY;
  if (result != QUORVEL_OK) {
    // Takes NULL as well, for when the plan struct itself could not be allocated.
    free_plan(plan);
    plan_set_status(status, result);
    return nullptr;
  }
  return plan;
}

QUORVEL_API void quorvel_plan_free(QuorvelPlan *plan) { free_plan(plan); }

}  // extern "C"
