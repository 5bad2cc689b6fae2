// iterparse_next: the next element of a library iterparse iterator as an
// Element wrapper.
#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {

// The wrapper joins no registry: the element belongs to the iterator's own
// documents, which no document object of the package closes, so no
// invalidate ever reaches it.
PyObject *accel_iterparse_next(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *sentinel = nullptr;
  if (!PyArg_ParseTuple(args, "KO", &address, &sentinel)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  QuorvelElement *element = fns.quorvel_iterparse_next(reinterpret_cast<QuorvelIterparse *>(static_cast<uintptr_t>(address)));
  if (element == nullptr) Py_RETURN_NONE;
  return wrap_element(reinterpret_cast<uintptr_t>(element), sentinel, nullptr);
}

}  // namespace qv_accel
