// Leaves, lists of leaves and captured attributes of plan values.
#include <cstring>

#include "python/plan_values.h"

namespace qv_accel {
namespace {

// Null text and empty text differ: null gives None, while a non-null pointer with length 0 gives
// an empty str. Invalid UTF-8 becomes U+FFFD instead of raising.
PyObject *decode_or_none(const char *text, size_t length) {
  if (text == nullptr) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(length), "replace");
}

// The typed value the row wants, or null without an error when the value
// carries none of that type.
PyObject *typed_leaf(const QuorvelPlanValue *value, int32_t value_type) {
  // A null result has two meanings: the library reported no such value, with no error set, or
  // creating the Python object failed, with one set. Callers tell them apart with PyErr_Occurred.
  switch (value_type) {
    case 1: {
      int64_t number = 0;
      return fns.quorvel_plan_value_int(value, &number) == 0 ? PyLong_FromLongLong(number) : nullptr;
    }
    case 2: {
      double number = 0;
      return fns.quorvel_plan_value_float(value, &number) == 0 ? PyFloat_FromDouble(number) : nullptr;
    }
    case 3: {
      int32_t flag = 0;
      return fns.quorvel_plan_value_bool(value, &flag) == 0 ? PyBool_FromLong(flag != 0) : nullptr;
    }
    default:
      return nullptr;
  }
}

// Captured names and values as the snapshot slot lays them out; the
// buffers carry one NUL beyond the size the library asked for, so no read
// runs past them.
struct Snapshot {
  // Set by the caller before fill, which sizes the offset arrays from it.
  size_t count = 0;
  size_t size = 0;
  char *names = nullptr;
  char *values = nullptr;
  int64_t *name_offsets = nullptr;
  int64_t *value_offsets = nullptr;
  // Also covers a fill that stopped halfway, since PyMem_Free accepts null.
  ~Snapshot() {
    PyMem_Free(names);
    PyMem_Free(values);
    PyMem_Free(name_offsets);
    PyMem_Free(value_offsets);
  }

  // Asks for the byte size first, then allocates and asks again for the data. Returns false
  // without setting a Python error; the caller raises MemoryError for each failure. After false,
  // the names and values must not be read.
  bool fill(const QuorvelPlanValue *value) {
    const int64_t needed = fns.quorvel_plan_value_attributes_snapshot(value, nullptr, 0, nullptr, nullptr, 0, nullptr);
    // Keeps the sizes below from overflowing: (count + 1) * sizeof(int64_t) and size + 1 both stay
    // within PY_SSIZE_T_MAX.
    if (needed < 0 || count > static_cast<size_t>(PY_SSIZE_T_MAX) / sizeof(int64_t) - 1 ||
        static_cast<uint64_t>(needed) >= static_cast<uint64_t>(PY_SSIZE_T_MAX)) {
      return false;
    }
    size = static_cast<size_t>(needed);
    names = static_cast<char *>(PyMem_Malloc(size + 1));
    values = static_cast<char *>(PyMem_Malloc(size + 1));
    name_offsets = static_cast<int64_t *>(PyMem_Malloc((count + 1) * sizeof(int64_t)));
    value_offsets = static_cast<int64_t *>(PyMem_Malloc((count + 1) * sizeof(int64_t)));
    if (names == nullptr || values == nullptr || name_offsets == nullptr || value_offsets == nullptr) return false;
    names[size] = '\0';
    values[size] = '\0';
    if (fns.quorvel_plan_value_attributes_snapshot(value, names, size, name_offsets, values, size, value_offsets) != 0) {
      return false;
    }
    // An offset equal to size is accepted because the added NUL sits there: with size 10, offset
    // 10 reads as an empty string and 11 is rejected.
    for (size_t k = 0; k < count; ++k) {
      if (name_offsets[k] < 0 || static_cast<uint64_t>(name_offsets[k]) > size || value_offsets[k] < 0 ||
          static_cast<uint64_t>(value_offsets[k]) > size) {
        return false;
      }
    }
    return true;
  }

  // Needs a successful fill and k below count, as value_at does.
  bool name_is(size_t k, const char *name, Py_ssize_t length) const {
    const char *captured = names + name_offsets[k];
    return std::strlen(captured) == static_cast<size_t>(length) && std::memcmp(captured, name, static_cast<size_t>(length)) == 0;
  }

  PyObject *value_at(size_t k) const {
    const char *text = values + value_offsets[k];
    return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "replace");
  }
};

}  // namespace

bool plan_name_matches(const QuorvelPlanValue *value, const AccelShapeRow &row) {
  const char *name = fns.quorvel_plan_value_name(value);
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  return length == static_cast<size_t>(row.name_length) && std::memcmp(name, row.name_utf8, length) == 0;
}

// Tries the typed value first, then falls back to the callback or the text. Returns a new
// reference and expects no Python error to be pending on entry, since the check after typed_leaf
// would take an old error for its own.
PyObject *plan_leaf(const QuorvelPlanValue *value, PyObject *callback_type, int32_t value_type) {
  if (PyObject *typed = typed_leaf(value, value_type)) return typed;
  if (PyErr_Occurred()) return nullptr;
  const int kind = fns.quorvel_plan_value_kind(value);
  const char *text = fns.quorvel_plan_value_string(value);
  const size_t length = fns.quorvel_plan_value_length(value);
  if (kind != kValueConverter) return decode_or_none(text, length);
  // Each argument is built only if the one before it succeeded, so a non-null third argument
  // proves that all three exist. Otherwise the callback is skipped and the failed step's error
  // stands.
  PyObject *arguments[3] = {decode_or_none(text, length), nullptr, nullptr};
  if (arguments[0] != nullptr) arguments[1] = PyLong_FromUnsignedLongLong(fns.quorvel_plan_value_position(value));
  if (arguments[1] != nullptr) arguments[2] = PyLong_FromLong(fns.quorvel_plan_value_type_tag(value));
  PyObject *result = arguments[2] != nullptr ? PyObject_Vectorcall(callback_type, arguments, 3, nullptr) : nullptr;
  for (PyObject *argument : arguments) Py_XDECREF(argument);
  return result;
}

PyObject *plan_collection_items(const QuorvelPlanValue *entry, PyObject *callback_type, int32_t value_type) {
  PyObject *list = PyList_New(0);
  // A failed list gives a count of 0, so the loop is skipped and null is returned.
  const size_t count = list != nullptr ? fns.quorvel_plan_value_count(entry) : 0;
  for (size_t i = 0; i < count; ++i) {
    PyObject *leaf = plan_leaf(fns.quorvel_plan_value_at(entry, i), callback_type, value_type);
    const bool added = leaf != nullptr && PyList_Append(list, leaf) == 0;
    Py_XDECREF(leaf);
    if (!added) {
      // One failed leaf discards the whole list; clearing the pointer makes the return value null,
      // with the leaf's error still set.
      Py_CLEAR(list);
      break;
    }
  }
  return list;
}

// Walks the plan's names and the captured names together in one pass, so captured names must come
// in plan order. A plan without attributes gets an empty dict without asking the library.
PyObject *plan_record_attributes(const QuorvelPlanValue *value, const AccelShapePlan &plan) {
  PyObject *attributes = PyDict_New();
  if (attributes == nullptr || plan.attribute_count == 0) return attributes;
  Snapshot snapshot;
  snapshot.count = fns.quorvel_plan_value_attribute_count(value);
  if (snapshot.count > 0 && !snapshot.fill(value)) {
    Py_DECREF(attributes);
    return PyErr_NoMemory();
  }
  size_t k = 0;
  for (Py_ssize_t i = 0; i < plan.attribute_count; ++i) {
    PyObject *item = nullptr;
    // The cursor k moves only on a match. With plan names a, b, c and captured a, c: a matches and
    // k becomes 1, b differs from c and gets None, then c matches. Testing k against count first
    // also protects the null buffers of an empty snapshot.
    if (k < snapshot.count && snapshot.name_is(k, plan.attribute_names_utf8[i], plan.attribute_name_lengths[i])) {
      item = snapshot.value_at(k++);
    } else {
      item = Py_NewRef(Py_None);
    }
    const bool stored = item != nullptr && PyDict_SetItem(attributes, plan.attribute_names[i], item) == 0;
    // The dict took its own reference, so this one is dropped whether or not the store succeeded.
    Py_XDECREF(item);
    if (!stored) {
      Py_DECREF(attributes);
      return nullptr;
    }
  }
  return attributes;
}

}  // namespace qv_accel
