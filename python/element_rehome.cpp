// Wrappers that follow their element into another document: when an element
// moves between documents the library copies it there, and the wrappers of
// the old subtree are pointed at the copy and filed in the new document's
// registry, so that the same Python objects go on naming the moved nodes.
#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {

// registry_wrappers(document) -> list of the live wrappers filed under the
// document object's registry (empty when it has none).
PyObject *accel_registry_wrappers(PyObject *, PyObject *document) {
  PyObject *wrappers = PyList_New(0);
  if (wrappers == nullptr) return nullptr;
  ElementRegistry *registry = registry_of(document);
  for (ElementObject *wrapper = registry != nullptr ? registry->first : nullptr; wrapper != nullptr;
       wrapper = wrapper->next) {
    if (PyList_Append(wrappers, reinterpret_cast<PyObject *>(wrapper)) < 0) {
      Py_DECREF(wrappers);
      return nullptr;
    }
  }
  return wrappers;
}

// rehome(element, address, document) -> None: the wrapper now names the
// element at `address`, of the document object `document`, in whose
// registry it is filed.
PyObject *accel_rehome(PyObject *, PyObject *args) {
  PyObject *object = nullptr;
  unsigned long long address = 0;
  PyObject *document = nullptr;
  if (!PyArg_ParseTuple(args, "OKO", &object, &address, &document)) return nullptr;
  if (!is_element(object)) {
    PyErr_Format(PyExc_TypeError, "rehome() takes a quorvel Element, not %s", Py_TYPE(object)->tp_name);
    return nullptr;
  }
  if (raise_if_poison(address)) return nullptr;
  auto *wrapper = reinterpret_cast<ElementObject *>(object);
  registry_unlink(wrapper);
  wrapper->raw = address;
  Py_INCREF(document);
  Py_XSETREF(wrapper->document, document);
  Py_CLEAR(wrapper->attrib_cache);
  if (ElementRegistry *registry = registry_of(document)) registry_link(registry, wrapper);
  Py_RETURN_NONE;
}

}  // namespace qv_accel
