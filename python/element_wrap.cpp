// Making and releasing Element wrappers: wrap_element, create, materialize.
#include <cstring>

#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {

bool address_from_int(PyObject *value, uint64_t *address) {
  int overflow = 0;
  long long as_signed = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (as_signed == -1 && PyErr_Occurred()) return false;
  if (overflow == 0) {
    *address = static_cast<uint64_t>(as_signed);
    return true;
  }
  // Outside the signed range: only 2^63 to 2^64-1 convert; the conversion
  // raises its own OverflowError for the rest.
  unsigned long long as_unsigned = PyLong_AsUnsignedLongLong(value);
  if (as_unsigned == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  *address = as_unsigned;
  return true;
}

// A wrapper of exactly the Element type holding `ptr` and `document` (new
// references taken here), linked into `registry` when given.
static ElementObject *new_wrapper(uint64_t address, PyObject *ptr, PyObject *document, ElementRegistry *registry) {
  PyTypeObject *type = state.element_type;
  ElementObject *wrapper = nullptr;
  if (state.spare_count > 0) {
    PyObject *spare = state.spare_wrappers[--state.spare_count];
    std::memset(static_cast<void *>(spare), 0, sizeof(ElementObject));
    wrapper = reinterpret_cast<ElementObject *>(PyObject_Init(spare, type));
  } else {
    wrapper = reinterpret_cast<ElementObject *>(type->tp_alloc(type, 0));
  }
  if (wrapper == nullptr) return nullptr;
  wrapper->raw = address;
  wrapper->ptr = Py_NewRef(ptr);
  wrapper->document = Py_NewRef(document != nullptr ? document : Py_None);
  if (registry != nullptr) registry_link(registry, wrapper);
  return wrapper;
}

bool raise_if_poison(uint64_t address) {
  if (address != kPoison) return false;
  raise_module_error(kClosedDocument);
  return true;
}

PyObject *wrap_element(uint64_t address, PyObject *document, ElementRegistry *registry) {
  return reinterpret_cast<PyObject *>(new_wrapper(address, Py_None, document, registry));
}

PyObject *accel_create(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *ptr = nullptr;
  PyObject *document = nullptr;
  if (!PyArg_ParseTuple(args, "KOO", &address, &ptr, &document)) return nullptr;
  ElementRegistry *registry = registry_of(document);
  return reinterpret_cast<PyObject *>(new_wrapper(address, ptr, document, registry));
}

// Builds the list once both sequences are checked; wrappers already made
// are released with the list on failure (each unlinks itself).
static PyObject *materialize_items(PyObject *ptrs, PyObject *document, PyObject *addresses) {
  Py_ssize_t count = PySequence_Fast_GET_SIZE(ptrs);
  if (PySequence_Fast_GET_SIZE(addresses) < count) {
    PyErr_SetString(PyExc_ValueError, "addresses shorter than ptrs");
    return nullptr;
  }
  PyObject *list = PyList_New(count);
  if (list == nullptr) return nullptr;
  for (Py_ssize_t i = 0; i < count; ++i) {
    // The lookup reads an attribute of the document object, which can run
    // code that changes a list passed in; the items are read after it.
    ElementRegistry *registry = registry_of(document);
    if (i >= PySequence_Fast_GET_SIZE(ptrs) || i >= PySequence_Fast_GET_SIZE(addresses)) {
      Py_DECREF(list);
      PyErr_SetString(PyExc_RuntimeError, "sequence changed size during iteration");
      return nullptr;
    }
    PyObject *item = PySequence_Fast_GET_ITEM(addresses, i);
    uint64_t address = 0;
    if (PyLong_Check(item) && !address_from_int(item, &address)) {
      Py_DECREF(list);
      return nullptr;
    }
    ElementObject *wrapper = new_wrapper(address, PySequence_Fast_GET_ITEM(ptrs, i), document, registry);
    if (wrapper == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i, reinterpret_cast<PyObject *>(wrapper));
  }
  return list;
}

PyObject *accel_materialize(PyObject *, PyObject *args) {
  PyObject *ptrs_arg = nullptr;
  PyObject *document = nullptr;
  PyObject *addresses_arg = nullptr;
  if (!PyArg_ParseTuple(args, "OOO", &ptrs_arg, &document, &addresses_arg)) return nullptr;
  PyObject *ptrs = PySequence_Fast(ptrs_arg, "ptrs must be a sequence");
  if (ptrs == nullptr) return nullptr;
  PyObject *addresses = PySequence_Fast(addresses_arg, "addresses must be a sequence");
  if (addresses == nullptr) {
    Py_DECREF(ptrs);
    return nullptr;
  }
  PyObject *list = materialize_items(ptrs, document, addresses);
  Py_DECREF(ptrs);
  Py_DECREF(addresses);
  return list;
}

}  // namespace qv_accel
