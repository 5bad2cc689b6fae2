// Element.remove(child): the child and its tail (the text and CDATA nodes
// after it) leave the element under the document's lock, in one library
// call. The library finds the child's previous sibling through its table of
// previous siblings, so taking every child out one by one, in any order,
// stays linear.
#include "python/element_remove.h"

#include "python/document_lock.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

// The library element of a usable wrapper; null with the error set for a
// wrapper of a closed document or of no element.
QuorvelElement *usable(ElementObject *wrapper) {
  if (is_poisoned(wrapper) || wrapper->raw == 0) {
    raise_module_error(kClosedDocument);
    return nullptr;
  }
  return element_of(wrapper);
}

}  // namespace

PyObject *element_remove(PyObject *self, PyObject *child) {
  if (!is_element(child)) {
    PyErr_Format(PyExc_TypeError, "the child must be a quorvel Element, not %s", Py_TYPE(child)->tp_name);
    return nullptr;
  }
  auto *parent_wrapper = reinterpret_cast<ElementObject *>(self);
  HeldDocumentLock lock;
  if (!lock.take(parent_wrapper->document)) return nullptr;
  QuorvelElement *parent = usable(parent_wrapper);
  QuorvelElement *element = parent != nullptr ? usable(reinterpret_cast<ElementObject *>(child)) : nullptr;
  if (element == nullptr) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  // The tail goes with the element, as in lxml, in the same library call;
  // an element that is no child of this one is refused there.
  QuorvelStatus status = fns.quorvel_element_remove_child_with_tail(parent, element);
  if (status == QUORVEL_ERROR_INVALID) {
    PyErr_SetString(PyExc_ValueError, "Element is not a child of this node.");
    return nullptr;
  }
  if (status != QUORVEL_OK) return raise_module_error("cannot remove the element");
  Py_RETURN_NONE;
}

}  // namespace qv_accel
