// Reading value trees back: flattened and ordered children, element names
// and rows of records, and the namespace declarations a tree carries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/plan.h"
#include "output/scratch_array.h"

// The children of a record with the members of groups (at any depth) in
// place of their groups, ordered by position, then order index, then the
// order they were met in: a heap array (qv::rt_free; NULL when there are
// none) in *out and its length in *count. False when memory ran out.
bool plan_ordered_children(const QuorvelPlanValue *value, const QuorvelPlanValue ***out, size_t *count);

// The element name of a value: its name after the first colon or, without
// name, the name of its element row; with the value's namespace prefix.
struct PlanName {
  const char *prefix;  // NULL: none
  const char *local;   // never NULL
};
PlanName plan_value_element_name(const QuorvelPlan *plan, const QuorvelPlanValue *value);

// The child row of `parent_row` that made the value; NULL when there is no
// parent row or the index is out of range.
const QuorvelPlanChildRow *plan_value_child_row(const QuorvelPlan *plan, int64_t parent_row,
                                                const QuorvelPlanValue *value);

// The element row of a record: its own, replaced by the target of the
// producing child row when that names a valid row; -1 when none is valid.
int64_t plan_record_row(const QuorvelPlan *plan, int64_t parent_row, const QuorvelPlanValue *value);

struct PlanDeclaration {
  const char *prefix;
  const char *uri;
};
// Declarations met depth-first from `value` (its own, then its captured
// attributes', then its children's in stored order); the first one met for
// a prefix wins. False when memory ran out.
bool plan_collect_declarations(const QuorvelPlanValue *value, ScratchArray<PlanDeclaration> *out);
