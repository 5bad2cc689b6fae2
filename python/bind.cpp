// bind(): stores the 122 library addresses and the module's error class.
#include "python/fns.h"
#include "python/module_functions.h"

namespace qv_accel {

// Files each address in the slot matching its position once the count is right, and marks the
// module bound last; until then is_inert() keeps wrappers from calling the library.
PyObject *accel_bind(PyObject *, PyObject *args) {
  PyObject *addresses = nullptr;
  PyObject *error_class = nullptr;
  if (!PyArg_ParseTuple(args, "OO", &addresses, &error_class)) return nullptr;
  PyObject *sequence = PySequence_Fast(addresses, "addresses must be a sequence");
  if (sequence == nullptr) return nullptr;
  Py_ssize_t count = PySequence_Fast_GET_SIZE(sequence);
  if (count != kAccelSlotCount) {
    Py_DECREF(sequence);
    return PyErr_Format(PyExc_ValueError, "bind: expected %d function addresses in Fns declaration order, got %zd",
                        kAccelSlotCount, count);
  }
  PyObject **items = PySequence_Fast_ITEMS(sequence);
  for (int slot = 0; slot < kAccelSlotCount; ++slot) {
    if (!PyLong_Check(items[slot])) {
      Py_DECREF(sequence);
      PyErr_SetString(PyExc_TypeError, "addresses must be ints");
      return nullptr;
    }
    void *address = PyLong_AsVoidPtr(items[slot]);
    // An int of 0 also converts to null, so only a pending error means failure; 0 itself is stored
    // as a null slot.
    if (address == nullptr && PyErr_Occurred()) {
      Py_DECREF(sequence);
      return nullptr;
    }
    set_slot(slot, address);
  }
  Py_DECREF(sequence);
  // None keeps whatever class is already stored; otherwise the new reference replaces the old one,
  // which is then released.
  if (error_class != Py_None) Py_XSETREF(state.error_class, Py_NewRef(error_class));
  state.bound = true;
  Py_RETURN_NONE;
}

}  // namespace qv_accel
