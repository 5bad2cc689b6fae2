// plan_shape_build: copies the package's description of a plan's records
// into an AccelPlanShape owned by a capsule without a name.
#include <cstdlib>
#include <cstring>

#include "python/module_functions.h"
#include "python/plan_shape.h"

namespace qv_accel {
namespace {

// Zeroed runtime memory for `count` items, at least one.
template <typename T>
T *zeroed(Py_ssize_t count) {
  // A count of 0 still allocates one item, because calloc may return null for an empty request and
  // the callers read null as out of memory. The zero fill matters too: the release code relies on
  // unfilled pointers being null.
  return static_cast<T *>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(T)));
}

// Works on a plan that was filled only in part, which is how build_shape gets rid of a failed one.
// Entries never reached are still null from the zeroed allocation, and both free and Py_XDECREF
// accept null. The plan struct itself belongs to the shape's array and is not freed here.
void plan_free(AccelShapePlan *plan) {
  for (Py_ssize_t i = 0; i < plan->attribute_count; ++i) {
    // attribute_count is set before the arrays are allocated, so either array can be null here
    // while the count is positive.
    if (plan->attribute_names_utf8 != nullptr) std::free(plan->attribute_names_utf8[i]);
    if (plan->attribute_names != nullptr) Py_XDECREF(plan->attribute_names[i]);
  }
  std::free(plan->attribute_names_utf8);
  std::free(plan->attribute_name_lengths);
  std::free(plan->attribute_names);
  // row_count is likewise set before rows is allocated, hence the null test in the loop condition.
  for (Py_ssize_t i = 0; plan->rows != nullptr && i < plan->row_count; ++i) {
    std::free(plan->rows[i].name_utf8);
    Py_XDECREF(plan->rows[i].name);
  }
  std::free(plan->rows);
}

// Releases the names and rows of each plan before the array that holds the plans. Used both by the
// capsule's destructor and for a shape that never reached a capsule. It drops Python references,
// so the interpreter lock must be held.
void plan_shape_free_c(AccelPlanShape *shape) {
  for (Py_ssize_t i = 0; shape->plans != nullptr && i < shape->plan_count; ++i) plan_free(&shape->plans[i]);
  std::free(shape->plans);
  Py_XDECREF(shape->callback_type);
  std::free(shape);
}

void plan_shape_capsule_destructor(PyObject *capsule) {
  // The null name has to match the one given to PyCapsule_New; a different name would make the
  // lookup fail and return null.
  plan_shape_free_c(static_cast<AccelPlanShape *>(PyCapsule_GetPointer(capsule, nullptr)));
}

// The items of `object` as a tuple, which no code run later can change;
// TypeError `message` for an object that is not a sequence.
PyObject *frozen_items(PyObject *object, const char *message) {
  PyObject *fast = PySequence_Fast(object, message);
  if (fast == nullptr || PyTuple_Check(fast)) return fast;
  PyObject *tuple = PyList_AsTuple(fast);
  Py_DECREF(fast);
  return tuple;
}

// A runtime copy of the UTF-8 form of `name`; the str itself is held in
// *held. False with the encoder's error, or MemoryError, set.
bool copy_name(PyObject *name, char **utf8, Py_ssize_t *length, PyObject **held) {
  // Encoding is strict, so a str with a lone surrogate fails here with the encoder's error.
  PyObject *encoded = PyUnicode_AsEncodedString(name, "utf-8", nullptr);
  if (encoded == nullptr) return false;
  const Py_ssize_t size = PyBytes_GET_SIZE(encoded);
  *utf8 = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
  // The extra byte copied is the NUL that a bytes object keeps after its contents. A NUL inside
  // the name is copied as well and counted in the length, so comparisons should use the length.
  if (*utf8 != nullptr) std::memcpy(*utf8, PyBytes_AS_STRING(encoded), static_cast<size_t>(size) + 1);
  Py_DECREF(encoded);
  if (*utf8 == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  *length = size;
  *held = Py_NewRef(name);
  return true;
}

// On failure nothing is undone here: the names copied so far stay in the plan, and build_shape
// releases them together with the whole shape.
bool fill_attribute_names(AccelShapePlan *plan, PyObject *names) {
  plan->attribute_count = PyTuple_GET_SIZE(names);
  plan->attribute_names_utf8 = zeroed<char *>(plan->attribute_count);
  plan->attribute_name_lengths = zeroed<Py_ssize_t>(plan->attribute_count);
  plan->attribute_names = zeroed<PyObject *>(plan->attribute_count);
  if (plan->attribute_names_utf8 == nullptr || plan->attribute_name_lengths == nullptr ||
      plan->attribute_names == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  for (Py_ssize_t i = 0; i < plan->attribute_count; ++i) {
    if (!copy_name(PyTuple_GET_ITEM(names, i), &plan->attribute_names_utf8[i], &plan->attribute_name_lengths[i],
                   &plan->attribute_names[i])) {
      return false;
    }
  }
  return true;
}

// A nested record's type must be a plan of this shape: plans are read by
// these indexes alone during conversion.
bool child_plan_in_range(const AccelShapeRow &row, Py_ssize_t plan_count) {
  // With 3 plans, a record row accepts 0 to 2. A remaining row also accepts a negative index,
  // meaning no nested type. The bound is the total number of plans, not those filled so far, so a
  // row may refer to its own plan or to a later one.
  if (row.kind == kRowRecord) return row.child_plan >= 0 && row.child_plan < plan_count;
  if (row.kind == kRowRemaining) return row.child_plan < plan_count;
  return true;
}

// Copies the rows first and marks duplicates afterwards, since the marking compares the finished
// UTF-8 copies. As with the attribute names, a failure leaves a partial plan for build_shape to
// release.
bool fill_rows(AccelShapePlan *plan, PyObject *rows, Py_ssize_t plan_count) {
  plan->row_count = PyTuple_GET_SIZE(rows);
  plan->rows = zeroed<AccelShapeRow>(plan->row_count);
  if (plan->rows == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  for (Py_ssize_t i = 0; i < plan->row_count; ++i) {
    AccelShapeRow &row = plan->rows[i];
    PyObject *name = nullptr;
    int kind = 0;
    int child_plan = 0;
    int value_type = 0;
    // The name is borrowed from the row's tuple; copy_name takes the reference that the shape
    // keeps.
    if (!PyArg_ParseTuple(PyTuple_GET_ITEM(rows, i), "Oiii", &name, &kind, &child_plan, &value_type)) return false;
    if (!copy_name(name, &row.name_utf8, &row.name_length, &row.name)) return false;
    row.kind = kind;
    row.child_plan = child_plan;
    row.value_type = value_type;
    if (!child_plan_in_range(row, plan_count)) {
      PyErr_SetString(PyExc_ValueError, "child plan index out of range");
      return false;
    }
  }
  // Compares each pair of rows once and marks both sides of a match. For the names a, b, a, rows 0
  // and 2 are marked and row 1 keeps the 0 of its zeroed memory. Comparing lengths first keeps
  // memcmp inside both buffers.
  for (Py_ssize_t j = 0; j < plan->row_count; ++j) {
    for (Py_ssize_t k = j + 1; k < plan->row_count; ++k) {
      AccelShapeRow &a = plan->rows[j];
      AccelShapeRow &b = plan->rows[k];
      if (a.name_length == b.name_length && std::memcmp(a.name_utf8, b.name_utf8, static_cast<size_t>(a.name_length)) == 0) {
        a.duplicate = 1;
        b.duplicate = 1;
      }
    }
  }
  return true;
}

bool fill_plan(AccelShapePlan *plan, PyObject *item, Py_ssize_t plan_count) {
  PyObject *names_arg = nullptr;
  PyObject *rows_arg = nullptr;
  if (!PyArg_ParseTuple(item, "OO", &names_arg, &rows_arg)) return false;
  PyObject *names = frozen_items(names_arg, "attr_names must be a sequence");
  if (names == nullptr) return false;
  PyObject *rows = frozen_items(rows_arg, "rows must be a sequence");
  // Evaluation stops at the first failure, with that step's error set. Both tuples are released
  // either way, because the plan holds its own copies and references.
  const bool ok = rows != nullptr && fill_attribute_names(plan, names) && fill_rows(plan, rows, plan_count);
  Py_DECREF(names);
  Py_XDECREF(rows);
  return ok;
}

// The shape of every plan in `items`; null with the error set.
AccelPlanShape *build_shape(PyObject *items, PyObject *callback_type) {
  AccelPlanShape *shape = zeroed<AccelPlanShape>(1);
  if (shape == nullptr) {
    PyErr_NoMemory();
    return nullptr;
  }
  shape->callback_type = Py_NewRef(callback_type);
  shape->plans = zeroed<AccelShapePlan>(PyTuple_GET_SIZE(items));
  if (shape->plans == nullptr) {
    plan_shape_free_c(shape);
    PyErr_NoMemory();
    return nullptr;
  }
  // Set only once the array exists, and before any plan is filled: the release code then walks all
  // the plans, including those still zeroed, and fill_plan gets the full count for its index
  // check.
  shape->plan_count = PyTuple_GET_SIZE(items);
  for (Py_ssize_t i = 0; i < shape->plan_count; ++i) {
    if (!fill_plan(&shape->plans[i], PyTuple_GET_ITEM(items, i), shape->plan_count)) {
      plan_shape_free_c(shape);
      return nullptr;
    }
  }
  return shape;
}

}  // namespace

// The pointer is borrowed from the capsule, so it must not be used after the capsule is gone.
AccelPlanShape *plan_shape_of(PyObject *capsule) {
  return static_cast<AccelPlanShape *>(PyCapsule_GetPointer(capsule, nullptr));
}

PyObject *accel_plan_shape_build(PyObject *, PyObject *args) {
  PyObject *plans = nullptr;
  PyObject *callback_type = nullptr;
  if (!PyArg_ParseTuple(args, "OO", &plans, &callback_type)) return nullptr;
  PyObject *items = frozen_items(plans, "plans must be a sequence");
  if (items == nullptr) return nullptr;
  AccelPlanShape *shape = build_shape(items, callback_type);
  Py_DECREF(items);
  if (shape == nullptr) return nullptr;
  PyObject *capsule = PyCapsule_New(shape, nullptr, plan_shape_capsule_destructor);
  // A capsule that was never created runs no destructor, so the shape is freed here; from a
  // successful creation on, the capsule owns it.
  if (capsule == nullptr) plan_shape_free_c(shape);
  return capsule;
}

}  // namespace qv_accel
