// The pairing of a tree the native builder made with the document it kept,
// made where it is first needed, one element's children at a time: the
// children of an element are paired together, so an element is unpaired
// exactly while its parent's children are. While the copy is live the two
// trees have the same elements, comments and processing instructions in
// the same order (text nodes are the document's alone).
#include <cstdint>

#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

QuorvelNode *as_node(uint64_t address) { return reinterpret_cast<QuorvelNode *>(static_cast<uintptr_t>(address)); }

// The next child of the document's element that the tree holds too.
QuorvelNode *held(QuorvelNode *node) {
  while (node != nullptr) {
    int kind = fns.quorvel_node_get_type(node);
    if (kind != QUORVEL_NODE_TEXT && kind != QUORVEL_NODE_CDATA) return node;
    node = fns.quorvel_node_next_sibling(node);
  }
  return nullptr;
}

// Pairs the children of the tree element `parent` with those of the
// document's element at `address`: 1 paired, 0 the two do not match, -1
// an error set.
int pair_children(PyObject *parent, uint64_t address, PyObject *tree_element, PyObject *library_element,
                  PyObject *children_name) {
  PyObject *children = PyObject_GetAttr(parent, children_name);
  if (children == nullptr) return -1;
  if (!PyList_Check(children)) {
    Py_DECREF(children);
    return 0;
  }
  int answer = 1;
  QuorvelNode *node = held(fns.quorvel_node_first_child(as_node(address)));
  for (Py_ssize_t i = 0; answer == 1 && i < PyList_GET_SIZE(children); ++i) {
    PyObject *child = PyList_GET_ITEM(children, i);
    if (node == nullptr) {
      answer = 0;
      break;
    }
    int kind = fns.quorvel_node_get_type(node);
    PyObject *tag = PyObject_GetAttrString(child, "_tag");
    if (tag == nullptr) {
      answer = -1;
      break;
    }
    bool element = PyUnicode_Check(tag);
    Py_DECREF(tag);
    if (element != (kind == QUORVEL_NODE_ELEMENT)) {
      answer = 0;
    } else if (element) {
      PyObject *raw = PyLong_FromUnsignedLongLong(reinterpret_cast<uintptr_t>(node));
      PyObject *identity = raw != nullptr ? PyLong_FromVoidPtr(child) : nullptr;
      if (identity == nullptr || PyDict_SetItem(tree_element, raw, child) < 0 ||
          PyDict_SetItem(library_element, identity, raw) < 0)
        answer = -1;
      Py_XDECREF(raw);
      Py_XDECREF(identity);
    }
    node = held(fns.quorvel_node_next_sibling(node));
  }
  Py_DECREF(children);
  if (answer == 1 && node != nullptr) answer = 0;
  return answer;
}

}  // namespace

// etree_pair_children(parent, address, tree_element, library_element) -> bool
PyObject *accel_etree_pair_children(PyObject *, PyObject *args) {
  PyObject *parent = nullptr;
  unsigned long long address = 0;
  PyObject *tree_element = nullptr;
  PyObject *library_element = nullptr;
  if (!PyArg_ParseTuple(args, "OKO!O!:etree_pair_children", &parent, &address, &PyDict_Type, &tree_element,
                        &PyDict_Type, &library_element))
    return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  PyObject *children_name = PyUnicode_InternFromString("_children");
  if (children_name == nullptr) return nullptr;
  int paired = pair_children(parent, address, tree_element, library_element, children_name);
  Py_DECREF(children_name);
  if (paired < 0) return nullptr;
  return PyBool_FromLong(paired);
}

// etree_pair_up(address, tree_element, library_element) -> tree element | None:
// the tree's element paired with the document's element at address, the
// children of its ancestors paired on the way down from the nearest one
// already paired (the root always is).
PyObject *accel_etree_pair_up(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *tree_element = nullptr;
  PyObject *library_element = nullptr;
  if (!PyArg_ParseTuple(args, "KO!O!:etree_pair_up", &address, &PyDict_Type, &tree_element, &PyDict_Type,
                        &library_element))
    return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  PyObject *key = PyLong_FromUnsignedLongLong(address);
  if (key == nullptr) return nullptr;
  PyObject *found = PyDict_GetItemWithError(tree_element, key);
  Py_DECREF(key);
  if (found != nullptr || PyErr_Occurred()) return found != nullptr ? Py_NewRef(found) : nullptr;
  // Up to the nearest paired ancestor, the depth counted, then down again
  // one level at a time: no list of the path is kept.
  auto *element = reinterpret_cast<QuorvelElement *>(static_cast<uintptr_t>(address));
  size_t depth = 0;
  PyObject *top = nullptr;
  for (QuorvelElement *above = fns.quorvel_element_parent(element); top == nullptr; ++depth) {
    if (above == nullptr) Py_RETURN_NONE;  // not under the tree's root
    PyObject *raw = PyLong_FromUnsignedLongLong(reinterpret_cast<uintptr_t>(above));
    if (raw == nullptr) return nullptr;
    top = PyDict_GetItemWithError(tree_element, raw);
    Py_DECREF(raw);
    if (top == nullptr && PyErr_Occurred()) return nullptr;
    if (top == nullptr) above = fns.quorvel_element_parent(above);
  }
  PyObject *children_name = PyUnicode_InternFromString("_children");
  if (children_name == nullptr) return nullptr;
  PyObject *paired = nullptr;
  for (; depth > 0; --depth) {
    // The ancestor `depth` levels above element: its own parent is paired.
    QuorvelElement *level = element;
    for (size_t i = 1; i < depth; ++i) level = fns.quorvel_element_parent(level);
    QuorvelElement *parent = fns.quorvel_element_parent(level);
    PyObject *raw = PyLong_FromUnsignedLongLong(reinterpret_cast<uintptr_t>(parent));
    PyObject *mine = raw != nullptr ? PyDict_GetItemWithError(tree_element, raw) : nullptr;
    Py_XDECREF(raw);
    int done = mine != nullptr ? pair_children(mine, reinterpret_cast<uintptr_t>(parent), tree_element,
                                               library_element, children_name)
                               : (PyErr_Occurred() ? -1 : 0);
    if (done <= 0) {
      Py_DECREF(children_name);
      if (done < 0) return nullptr;
      Py_RETURN_NONE;
    }
  }
  Py_DECREF(children_name);
  key = PyLong_FromUnsignedLongLong(address);
  if (key == nullptr) return nullptr;
  paired = PyDict_GetItemWithError(tree_element, key);
  Py_DECREF(key);
  if (paired == nullptr && PyErr_Occurred()) return nullptr;
  return Py_NewRef(paired != nullptr ? paired : Py_None);
}

}  // namespace qv_accel
