// Reading plan values through the bound slots: leaves, lists of leaves,
// captured attributes and name tests.
#pragma once

#include "python/fns.h"
#include "python/plan_shape.h"

namespace qv_accel {

// Plan value kinds the conversion reads specially.
inline constexpr int kValueRecord = 0;
inline constexpr int kValueGroup = 2;
inline constexpr int kValueConverter = 4;

// True when the value has a name, byte-identical to the row's.
bool plan_name_matches(const QuorvelPlanValue *value, const AccelShapeRow &row);

// A leaf as a Python object: the typed value the row wants when the value
// carries one, the package callback's answer for a converter leaf, else its
// text (None without one). Null with the error set.
PyObject *plan_leaf(const QuorvelPlanValue *value, PyObject *callback_type, int32_t value_type);

// A list with one leaf per child value of `entry`.
PyObject *plan_collection_items(const QuorvelPlanValue *entry, PyObject *callback_type, int32_t value_type);

// The "attributes" dict of a record: the plan's names in order, each with
// the captured value of that name or None.
PyObject *plan_record_attributes(const QuorvelPlanValue *value, const AccelShapePlan &plan);

}  // namespace qv_accel
