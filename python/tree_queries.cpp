// Structural queries straight from the element links: children,
// find_first and find_path. Names match by local name; a plain name
// matches only elements without a namespace.
#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

QuorvelElement *as_library(uint64_t address) {
  return reinterpret_cast<QuorvelElement *>(static_cast<uintptr_t>(address));
}

// A step of a path: the UTF-8 bytes of one name.
struct NameBytes {
  const char *bytes;
  Py_ssize_t length;
};

bool passes_plain_name(QuorvelElement *element, const NameBytes &name) {
  return same_name(fns.quorvel_element_name(element), name.bytes, name.length) &&
         fns.quorvel_element_namespace(element) == nullptr;
}

// The first element from `element` on (itself included) along the sibling
// chain that passes the plain-name test, or null.
QuorvelElement *matching_from(QuorvelElement *element, const NameBytes &name) {
  while (element != nullptr && !passes_plain_name(element, name)) element = fns.quorvel_element_next_sibling_any(element);
  return element;
}

QuorvelElement *first_matching_child(QuorvelElement *parent, const NameBytes &name) {
  return matching_from(fns.quorvel_element_first_child_any(parent), name);
}

QuorvelElement *next_matching_sibling(QuorvelElement *element, const NameBytes &name) {
  return matching_from(fns.quorvel_element_next_sibling_any(element), name);
}

// The first element in document order that ends a chain of child elements
// named by the steps, below `start`. Depth-first with backtracking; the
// candidate of each step is kept in `chosen`, so a path of any length
// costs heap, not C stack. Each element is looked at once at most, at the
// one step its depth below `start` gives it. Null with *failed set when
// memory runs out.
QuorvelElement *walk_path(QuorvelElement *start, const NameBytes *steps, Py_ssize_t count, bool *failed) {
  auto **chosen = static_cast<QuorvelElement **>(PyMem_Calloc(static_cast<size_t>(count), sizeof(QuorvelElement *)));
  if (chosen == nullptr) {
    PyErr_NoMemory();
    *failed = true;
    return nullptr;
  }
  QuorvelElement *found = nullptr;
  Py_ssize_t level = 0;
  chosen[0] = first_matching_child(start, steps[0]);
  for (;;) {
    if (chosen[level] == nullptr) {
      if (level == 0) break;
      --level;
      chosen[level] = next_matching_sibling(chosen[level], steps[level]);
      continue;
    }
    if (level == count - 1) {
      found = chosen[level];
      break;
    }
    chosen[level + 1] = first_matching_child(chosen[level], steps[level + 1]);
    ++level;
  }
  PyMem_Free(chosen);
  return found;
}

PyObject *wrap_or_none(QuorvelElement *element, PyObject *document) {
  if (element == nullptr) Py_RETURN_NONE;
  return wrap_element(reinterpret_cast<uintptr_t>(element), document, registry_of(document));
}

}  // namespace

PyObject *accel_children(PyObject *, PyObject *object) {
  if (!is_element(object)) {
    PyErr_SetString(PyExc_TypeError, "expected an Element");
    return nullptr;
  }
  auto *wrapper = reinterpret_cast<ElementObject *>(object);
  if (is_poisoned(wrapper)) return raise_module_error(kClosedDocument);
  if (is_inert(wrapper)) return PyList_New(0);
  QuorvelElement *element = element_of(wrapper);
  size_t count = fns.quorvel_element_child_count(element);
  // Held for the walk: looking the registry up reads an attribute of the
  // document object, which may run code that replaces the wrapper's.
  PyObject *document = Py_NewRef(wrapper->document != nullptr ? wrapper->document : Py_None);
  ElementRegistry *registry = registry_of(document);
  PyObject *list = PyList_New(0);
  QuorvelElement *child = fns.quorvel_element_first_child_any(element);
  for (size_t taken = 0; list != nullptr && child != nullptr && taken < count; ++taken) {
    PyObject *made = wrap_element(reinterpret_cast<uintptr_t>(child), document, registry);
    if (made == nullptr || PyList_Append(list, made) < 0) Py_CLEAR(list);
    Py_XDECREF(made);
    child = fns.quorvel_element_next_sibling_any(child);
  }
  Py_DECREF(document);
  return list;
}

PyObject *accel_find_first(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *name = nullptr;
  PyObject *document = nullptr;
  if (!PyArg_ParseTuple(args, "KUO", &address, &name, &document)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  NameBytes wanted{};
  wanted.bytes = PyUnicode_AsUTF8AndSize(name, &wanted.length);
  if (wanted.bytes == nullptr) return nullptr;
  return wrap_or_none(first_matching_child(as_library(address), wanted), document);
}

PyObject *accel_find_path(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *steps_arg = nullptr;
  PyObject *document = nullptr;
  if (!PyArg_ParseTuple(args, "KOO", &address, &steps_arg, &document)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  PyObject *sequence = PySequence_Fast(steps_arg, "steps must be a sequence");
  if (sequence == nullptr) return nullptr;
  Py_ssize_t count = PySequence_Fast_GET_SIZE(sequence);
  if (count == 0) {
    Py_DECREF(sequence);
    Py_RETURN_NONE;
  }
  // The encoded names stay owned by their str items, which the fast
  // sequence holds.
  auto *steps = static_cast<NameBytes *>(PyMem_Calloc(static_cast<size_t>(count), sizeof(NameBytes)));
  PyObject *result = nullptr;
  bool failed = steps == nullptr;
  if (failed) PyErr_NoMemory();
  for (Py_ssize_t i = 0; !failed && i < count; ++i) {
    steps[i].bytes = PyUnicode_AsUTF8AndSize(PySequence_Fast_GET_ITEM(sequence, i), &steps[i].length);
    failed = steps[i].bytes == nullptr;
  }
  if (!failed) {
    QuorvelElement *found = walk_path(as_library(address), steps, count, &failed);
    if (!failed) result = wrap_or_none(found, document);
  }
  PyMem_Free(steps);
  Py_DECREF(sequence);
  return result;
}

}  // namespace qv_accel
