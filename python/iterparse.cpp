// iterparse_next: the next element of a library iterparse iterator as an
// Element wrapper.
#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

// The registry of the wrappers that the iterator's last step handed out,
// made on first use and kept in the module's dict under the iterator's
// address; null with the error set when it cannot be made.
ElementRegistry *step_registry(PyObject *key) {
  if (state.iterator_registries == nullptr) {
    state.iterator_registries = PyDict_New();
    if (state.iterator_registries == nullptr) return nullptr;
  }
  PyObject *capsule = PyDict_GetItemWithError(state.iterator_registries, key);  // borrowed
  if (capsule == nullptr) {
    if (PyErr_Occurred()) return nullptr;
    capsule = new_registry_capsule();
    if (capsule == nullptr) return nullptr;
    int stored = PyDict_SetItem(state.iterator_registries, key, capsule);
    Py_DECREF(capsule);  // the dict holds it now
    if (stored < 0) return nullptr;
  }
  return static_cast<ElementRegistry *>(PyCapsule_GetPointer(capsule, kRegistryCapsuleName));
}

}  // namespace

// The element belongs to the iterator's own documents, which no document
// object of the package closes; the iterator frees an element's nodes at
// its next step (the short-lived document of a root child goes then), so
// the wrappers of one step are poisoned at the next step of the same
// iterator, and at the end of the iteration, which drops the iterator's
// registry.
PyObject *accel_iterparse_next(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *sentinel = nullptr;
  if (!PyArg_ParseTuple(args, "KO", &address, &sentinel)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  ElementRegistry *registry = state.last_registry;
  if (registry == nullptr || state.last_iterator != address) {
    PyObject *key = PyLong_FromUnsignedLongLong(address);
    if (key == nullptr) return nullptr;
    registry = step_registry(key);
    Py_DECREF(key);
    if (registry == nullptr) return nullptr;
    state.last_iterator = address;
    state.last_registry = registry;
  }
  poison_registry(registry);
  QuorvelElement *element = fns.quorvel_iterparse_next(reinterpret_cast<QuorvelIterparse *>(static_cast<uintptr_t>(address)));
  if (element == nullptr) {
    // The iteration is over: its registry is empty and goes.
    state.last_iterator = 0;
    state.last_registry = nullptr;
    PyObject *key = PyLong_FromUnsignedLongLong(address);
    if (key == nullptr) return nullptr;
    int removed = PyDict_DelItem(state.iterator_registries, key);
    Py_DECREF(key);
    if (removed < 0) return nullptr;
    Py_RETURN_NONE;
  }
  return wrap_element(reinterpret_cast<uintptr_t>(element), sentinel, registry);
}

}  // namespace qv_accel

namespace qv_accel {

// The next element of an iterator that builds the whole document (mode 1),
// whose elements stay valid until the iterator is freed: the wrapper joins
// the registry of the given document object, which the package invalidates
// before it frees the iterator. With a local name (bytes) the elements of
// other names are passed over without a wrapper; a namespace (bytes, or
// None for no namespace) then narrows the match, unless it is the string
// "*" (any namespace).
PyObject *accel_iterparse_step(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *document = nullptr;
  PyObject *local = nullptr;
  PyObject *uri = nullptr;
  if (!PyArg_ParseTuple(args, "KOOO", &address, &document, &local, &uri)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound || address == 0) Py_RETURN_NONE;
  if (local != Py_None && !PyBytes_Check(local)) {
    PyErr_SetString(PyExc_TypeError, "the name filter must be bytes or None");
    return nullptr;
  }
  bool any_namespace = PyUnicode_Check(uri);
  if (!any_namespace && uri != Py_None && !PyBytes_Check(uri)) {
    PyErr_SetString(PyExc_TypeError, "the namespace filter must be bytes, None or '*'");
    return nullptr;
  }
  auto *iterator = reinterpret_cast<QuorvelIterparse *>(static_cast<uintptr_t>(address));
  while (QuorvelElement *element = fns.quorvel_iterparse_next(iterator)) {
    if (local != Py_None) {
      if (!same_name(fns.quorvel_element_name(element), PyBytes_AS_STRING(local), PyBytes_GET_SIZE(local))) continue;
      if (!any_namespace) {
        const char *found = fns.quorvel_element_namespace(element);
        if (uri == Py_None ? found != nullptr
                           : found == nullptr || !same_name(found, PyBytes_AS_STRING(uri), PyBytes_GET_SIZE(uri))) {
          continue;
        }
      }
    }
    return wrap_element(reinterpret_cast<uintptr_t>(element), document, registry_of(document));
  }
  Py_RETURN_NONE;
}

}  // namespace qv_accel
