// Element.clear in C: iterparse loops clear every element they read, so the
// call does its few library calls without a trip through Python.
#include "python/element_clear.h"

#include "python/document_lock.h"
#include "python/element_text.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

// The text and CDATA nodes that follow the element leave its parent.
QuorvelStatus drop_tail(QuorvelElement *element) {
  QuorvelElement *parent = fns.quorvel_element_parent(element);
  if (parent == nullptr) return QUORVEL_OK;
  QuorvelNode *node = fns.quorvel_node_next_sibling(fns.quorvel_element_as_node(element));
  while (node != nullptr && is_text_kind(fns.quorvel_node_get_type(node))) {
    QuorvelNode *following = fns.quorvel_node_next_sibling(node);
    QuorvelStatus status = fns.quorvel_element_remove_child(parent, node);
    if (status != QUORVEL_OK) return status;
    node = following;
  }
  return QUORVEL_OK;
}

}  // namespace

PyObject *element_clear(PyObject *self, PyObject *args, PyObject *kwargs) {
  static const char *keywords[] = {"keep_tail", nullptr};
  int keep_tail = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|p:clear", const_cast<char **>(keywords), &keep_tail))
    return nullptr;
  auto *wrapper = reinterpret_cast<ElementObject *>(self);
  HeldDocumentLock lock;
  if (!lock.take(wrapper->document)) return nullptr;
  if (is_poisoned(wrapper) || wrapper->raw == 0) return raise_module_error(kClosedDocument);
  if (!state.bound) return raise_module_error(kNotBound);
  QuorvelElement *element = element_of(wrapper);
  QuorvelStatus status = QUORVEL_OK;
  if (fns.quorvel_node_first_child(fns.quorvel_element_as_node(element)) != nullptr)
    status = fns.quorvel_element_remove_children(element);
  if (status == QUORVEL_OK && fns.quorvel_element_attribute_count(element) > 0)
    status = fns.quorvel_element_remove_all_attributes(element);
  if (status == QUORVEL_OK && !keep_tail) status = drop_tail(element);
  if (status != QUORVEL_OK) return raise_module_error("cannot clear the element");
  Py_CLEAR(wrapper->attrib_cache);
  Py_RETURN_NONE;
}

}  // namespace qv_accel
