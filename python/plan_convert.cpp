// plan_convert: turns a plan result into nested {"attributes", "children"}
// dicts by the records of a shape.
//
// Nested records are converted with an explicit stack of frames, one per
// record being filled, so a plan that nests records as deep as the
// document goes costs heap, never C stack.
#include "python/element.h"
#include "python/module_functions.h"
#include "python/plan_values.h"

namespace qv_accel {
namespace {

// A run of child values being converted into one row's list: the values
// `next` to `end` of `parent`.
struct Run {
  const QuorvelPlanValue *parent;
  size_t next;
  size_t end;
  PyObject *items;  // owned list
  bool records;     // every item is a nested record (row kind 3)
};

// One record being filled.
struct Frame {
  const QuorvelPlanValue *value;
  int32_t plan;
  size_t count;        // child values of `value`
  size_t cursor;       // next child value a row looks at
  Py_ssize_t row;      // row in progress
  PyObject *children;  // owned dict
  Run run;             // run of the current row; items null when none
};

PyObject *empty_list() { return PyList_New(0); }

// The value a row stores when it finds nothing.
PyObject *missing_value(int32_t kind) {
  if (kind == kRowGroup || kind == 5 || kind == kRowRemaining) return empty_list();
  Py_RETURN_NONE;
}

// Stores a row's value (its reference is taken): duplicate rows of one name
// share one list, holding one entry per row in row order.
bool plan_row_emit(PyObject *children, const AccelShapeRow &row, PyObject *value) {
  if (value == nullptr) return false;
  if (!row.duplicate) {
    const bool stored = PyDict_SetItem(children, row.name, value) == 0;
    Py_DECREF(value);
    return stored;
  }
  PyObject *shared = PyDict_GetItemWithError(children, row.name);
  if (shared == nullptr) {
    if (PyErr_Occurred()) {
      Py_DECREF(value);
      return false;
    }
    shared = PyList_New(0);
    const bool stored = shared != nullptr && PyDict_SetItem(children, row.name, shared) == 0;
    Py_XDECREF(shared);  // the dict holds it now
    if (!stored) {
      Py_DECREF(value);
      return false;
    }
  }
  const bool appended = PyList_Append(shared, value) == 0;
  Py_DECREF(value);
  return appended;
}

class Conversion {
 public:
  explicit Conversion(const AccelPlanShape *shape) : shape_(shape) {}
  ~Conversion() {
    for (size_t i = 0; i < depth_; ++i) {
      Py_XDECREF(frames_[i].children);
      Py_XDECREF(frames_[i].run.items);
    }
    PyMem_Free(frames_);
  }
  Conversion(const Conversion &) = delete;
  Conversion &operator=(const Conversion &) = delete;

  PyObject *run(const QuorvelPlanValue *root) {
    if (!push(root, 0)) return nullptr;
    while (depth_ > 0) {
      if (!step()) return nullptr;
    }
    return result_;
  }

 private:
  Frame &top() { return frames_[depth_ - 1]; }
  const AccelShapePlan &plan_of(const Frame &frame) const { return shape_->plans[frame.plan]; }

  bool push(const QuorvelPlanValue *value, int32_t plan) {
    if (depth_ == capacity_) {
      const size_t capacity = capacity_ ? capacity_ * 2 : 16;
      auto *grown = static_cast<Frame *>(PyMem_Realloc(frames_, capacity * sizeof(Frame)));
      if (grown == nullptr) {
        PyErr_NoMemory();
        return false;
      }
      frames_ = grown;
      capacity_ = capacity;
    }
    PyObject *children = PyDict_New();
    if (children == nullptr) return false;
    frames_[depth_++] = Frame{value, plan, fns.quorvel_plan_value_count(value), 0, 0, children, Run{}};
    return true;
  }

  // One unit of work on the top frame: an item of its run, a row, or the
  // record's completion.
  bool step() {
    Frame &frame = top();
    if (frame.run.items != nullptr) return run_step(frame);
    if (frame.row < plan_of(frame).row_count) return row_step(frame);
    return finish(frame);
  }

  bool start_run(Frame &frame, const QuorvelPlanValue *parent, size_t begin, size_t end, bool records) {
    PyObject *items = empty_list();
    if (items == nullptr) return false;
    frame.run = Run{parent, begin, end, items, records};
    return true;
  }

  bool run_step(Frame &frame) {
    const AccelShapeRow &row = plan_of(frame).rows[frame.row];
    Run &run = frame.run;
    if (run.next < run.end) {
      const QuorvelPlanValue *item = fns.quorvel_plan_value_at(run.parent, run.next++);
      if (run.records || (row.child_plan >= 0 && fns.quorvel_plan_value_kind(item) == kValueRecord)) {
        return push(item, row.child_plan);  // `frame` may have moved
      }
      PyObject *leaf = plan_leaf(item, shape_->callback_type, row.value_type);
      const bool added = leaf != nullptr && PyList_Append(run.items, leaf) == 0;
      Py_XDECREF(leaf);
      return added;
    }
    PyObject *value = run.items;
    run.items = nullptr;
    if (run.records && PyList_GET_SIZE(value) == 1) {
      PyObject *only = Py_NewRef(PyList_GET_ITEM(value, 0));
      Py_DECREF(value);
      value = only;
    }
    ++frame.row;
    return plan_row_emit(frame.children, row, value);
  }

  // The end of the run of child values from `begin` whose type tag is the
  // row's value type.
  size_t typed_run_end(const Frame &frame, size_t begin, int32_t value_type) const {
    size_t end = begin;
    while (end < frame.count &&
           static_cast<uint32_t>(fns.quorvel_plan_value_type_tag(fns.quorvel_plan_value_at(frame.value, end))) ==
               static_cast<uint32_t>(value_type)) {
      ++end;
    }
    return end;
  }

  // The end of the run of records from `begin` named as the row.
  size_t record_run_end(const Frame &frame, size_t begin, const AccelShapeRow &row) const {
    size_t end = begin;
    while (end < frame.count) {
      const QuorvelPlanValue *child = fns.quorvel_plan_value_at(frame.value, end);
      if (fns.quorvel_plan_value_kind(child) != kValueRecord || !plan_name_matches(child, row)) break;
      ++end;
    }
    return end;
  }

  // Whether a row of a list kind takes the row entry `entry`, which has
  // child values.
  static bool entry_taken(const QuorvelPlanValue *entry, const AccelShapeRow &row) {
    if (row.kind == kRowRemaining) return plan_name_matches(entry, row);
    const QuorvelPlanValue *first = fns.quorvel_plan_value_at(entry, 0);
    if (row.kind == kRowGroup) return plan_name_matches(first, row);
    return fns.quorvel_plan_value_name(first) == nullptr;
  }

  // Produces the current row's value, or starts the run that will.
  bool row_step(Frame &frame) {
    const AccelShapeRow &row = plan_of(frame).rows[frame.row];
    PyObject *callback = shape_->callback_type;
    const size_t c = frame.cursor;
    PyObject *value = nullptr;
    if (c >= frame.count) {
      value = missing_value(row.kind);
    } else if (row.duplicate && row.value_type != 0) {
      const size_t end = typed_run_end(frame, c, row.value_type);
      if (end == c) {
        value = missing_value(row.kind);
      } else {
        frame.cursor = end;
        if (row.kind == kRowRecord) return start_run(frame, frame.value, c, end, true);
        const QuorvelPlanValue *child = fns.quorvel_plan_value_at(frame.value, c);
        value = fns.quorvel_plan_value_kind(child) == kValueGroup ? plan_collection_items(child, callback, row.value_type)
                                                                  : plan_leaf(child, callback, row.value_type);
      }
    } else {
      const QuorvelPlanValue *child = fns.quorvel_plan_value_at(frame.value, c);
      const int kind = fns.quorvel_plan_value_kind(child);
      if (row.kind == kRowRecord) {
        if (kind != kValueRecord || !plan_name_matches(child, row)) {
          value = missing_value(row.kind);
        } else {
          const size_t end = record_run_end(frame, c, row);
          frame.cursor = end;
          return start_run(frame, frame.value, c, end, true);
        }
      } else if (row.kind == 1 || row.kind == 4 || row.kind == 6) {
        if (kind != kValueRecord && kind != kValueGroup && plan_name_matches(child, row)) {
          frame.cursor = c + 1;
          value = plan_leaf(child, callback, row.value_type);
        } else {
          value = missing_value(row.kind);
        }
      } else if (kind != kValueGroup) {
        value = missing_value(row.kind);
      } else if (fns.quorvel_plan_value_count(child) == 0) {
        frame.cursor = c + 1;
        value = empty_list();
      } else if (!entry_taken(child, row)) {
        value = missing_value(row.kind);
      } else {
        frame.cursor = c + 1;
        if (row.kind == kRowRemaining) return start_run(frame, child, 0, fns.quorvel_plan_value_count(child), false);
        value = plan_collection_items(child, callback, row.value_type);
      }
    }
    ++frame.row;
    return plan_row_emit(frame.children, row, value);
  }

  // Completes the top record and hands its dict to the run that asked for
  // it, or keeps it as the result.
  bool finish(Frame &frame) {
    PyObject *attributes = plan_record_attributes(frame.value, plan_of(frame));
    if (attributes == nullptr) return false;
    PyObject *record = PyDict_New();
    const bool made = record != nullptr && PyDict_SetItemString(record, "attributes", attributes) == 0 &&
                      PyDict_SetItemString(record, "children", frame.children) == 0;
    Py_DECREF(attributes);
    Py_CLEAR(frame.children);
    --depth_;
    if (!made) {
      Py_XDECREF(record);
      return false;
    }
    if (depth_ == 0) {
      result_ = record;
      return true;
    }
    const bool added = PyList_Append(top().run.items, record) == 0;
    Py_DECREF(record);
    return added;
  }

  const AccelPlanShape *shape_;
  Frame *frames_ = nullptr;
  size_t depth_ = 0;
  size_t capacity_ = 0;
  PyObject *result_ = nullptr;
};

}  // namespace

PyObject *accel_plan_convert(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *capsule = nullptr;
  if (!PyArg_ParseTuple(args, "KO", &address, &capsule)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) {
    PyErr_SetString(PyExc_RuntimeError, "accelerator not bound");
    return nullptr;
  }
  const AccelPlanShape *shape = plan_shape_of(capsule);
  if (shape == nullptr) return nullptr;
  Conversion conversion(shape);
  return conversion.run(reinterpret_cast<const QuorvelPlanValue *>(static_cast<uintptr_t>(address)));
}

}  // namespace qv_accel
