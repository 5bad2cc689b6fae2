// Element.remove(child) in one call: the child and its tail (the text and
// CDATA nodes after it) leave the element under the document's lock. The
// library finds each removed node's previous sibling through its table of
// previous siblings, so taking every child out one by one, in any order,
// stays linear.
#include "python/element_remove.h"

#include "python/document_lock.h"
#include "python/element_text.h"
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

bool removed(QuorvelElement *parent, QuorvelNode *node) {
  if (fns.quorvel_element_remove_child(parent, node) == 0) return true;
  raise_module_error("cannot remove the element");
  return false;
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
  if (fns.quorvel_element_parent(element) != parent) {
    PyErr_SetString(PyExc_ValueError, "Element is not a child of this node.");
    return nullptr;
  }
  QuorvelNode *node = fns.quorvel_element_as_node(element);
  // The tail goes with the element, as in lxml.
  QuorvelNode *tail = fns.quorvel_node_next_sibling(node);
  while (tail != nullptr && is_text_kind(fns.quorvel_node_get_type(tail))) {
    QuorvelNode *after = fns.quorvel_node_next_sibling(tail);
    if (!removed(parent, tail)) return nullptr;
    tail = after;
  }
  if (!removed(parent, node)) return nullptr;
  Py_RETURN_NONE;
}

}  // namespace qv_accel
