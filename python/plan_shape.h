// The native description of the records a plan result converts into:
// per record type, its attribute names and its child rows.
#pragma once

#include <cstdint>

#include "py_compat.h"

namespace qv_accel {

// One child field of a record.
struct AccelShapeRow {
  char *name_utf8;   // owned copy, NUL-terminated
  Py_ssize_t name_length;  // bytes before the NUL
  PyObject *name;    // held str: the key under "children"
  int32_t kind;      // row kind, as the package's plan row gives it
  int32_t child_plan;  // record type of nested records (kinds 3 and 7); negative for none
  int32_t duplicate;   // 1 when another row of the plan has the same name
  int32_t value_type;  // wanted leaf type: 1 int, 2 float, 3 bool, else text
};

// One record type.
struct AccelShapePlan {
  char **attribute_names_utf8;  // owned copies, NUL-terminated
  Py_ssize_t *attribute_name_lengths;
  PyObject **attribute_names;   // held strs: the keys under "attributes"
  Py_ssize_t attribute_count;
  AccelShapeRow *rows;
  Py_ssize_t row_count;
};

// Every record type of one plan; plan 0 is the record at a result's root.
struct AccelPlanShape {
  AccelShapePlan *plans;
  Py_ssize_t plan_count;
  PyObject *callback_type;  // held: called for values the package converts itself
};

// Row kinds the conversion reads specially.
inline constexpr int32_t kRowGroup = 2;
inline constexpr int32_t kRowRecord = 3;
inline constexpr int32_t kRowRemaining = 7;

// The shape a capsule made by plan_shape_build holds; null with ValueError
// set for any other object.
AccelPlanShape *plan_shape_of(PyObject *capsule);

}  // namespace qv_accel
