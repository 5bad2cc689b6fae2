// Rebuilding a streamed document from its reachable part: the root's
// subtree and every detached subtree a live wrapper still points into are
// copied into a fresh document, and the open elements and the wrappers
// move to the copies.
#include "python/module_functions.h"
#include "python/stream_tree.h"

namespace qv_accel {
namespace {

constexpr size_t kSmallestCheck = 32768;

PyObject *key_of(const void *address) { return PyLong_FromVoidPtr(const_cast<void *>(address)); }

// Elements of the subtree, counted in document order without recursion.
size_t count_elements(QuorvelElement *top) {
  size_t count = 0;
  QuorvelElement *at = top;
  while (at != nullptr) {
    ++count;
    if (QuorvelElement *child = fns.quorvel_element_first_child_any(at)) {
      at = child;
      continue;
    }
    while (at != top && fns.quorvel_element_next_sibling_any(at) == nullptr) at = fns.quorvel_element_parent(at);
    at = at == top ? nullptr : fns.quorvel_element_next_sibling_any(at);
  }
  return count;
}

// Walks the subtree and its copy side by side, entering old -> new for
// each element into `moves`.
bool enter_moves(QuorvelElement *top, QuorvelElement *copy, PyObject *moves, size_t *count) {
  QuorvelElement *at = top;
  QuorvelElement *twin = copy;
  while (at != nullptr && twin != nullptr) {
    PyObject *key = key_of(at);
    PyObject *value = key_of(twin);
    int stored = key && value ? PyDict_SetItem(moves, key, value) : -1;
    Py_XDECREF(key);
    Py_XDECREF(value);
    if (stored < 0) return false;
    ++*count;
    QuorvelElement *child = fns.quorvel_element_first_child_any(at);
    if (child != nullptr) {
      at = child;
      twin = fns.quorvel_element_first_child_any(twin);
      continue;
    }
    while (at != top && fns.quorvel_element_next_sibling_any(at) == nullptr) {
      at = fns.quorvel_element_parent(at);
      twin = fns.quorvel_element_parent(twin);
    }
    if (at == top) break;
    at = fns.quorvel_element_next_sibling_any(at);
    twin = fns.quorvel_element_next_sibling_any(twin);
  }
  return true;
}

QuorvelElement *moved(PyObject *moves, const void *address) {
  PyObject *key = key_of(address);
  if (key == nullptr) return nullptr;
  PyObject *value = PyDict_GetItemWithError(moves, key);  // borrowed
  Py_DECREF(key);
  return value ? static_cast<QuorvelElement *>(PyLong_AsVoidPtr(value)) : nullptr;
}

QuorvelElement *outermost(QuorvelElement *element) {
  while (QuorvelElement *parent = fns.quorvel_element_parent(element)) element = parent;
  return element;
}

// Copies the detached subtree holding the element into `fresh`, unless it
// was copied already; false with the error set.
bool copy_detached(QuorvelElement *element, QuorvelDocument *fresh, PyObject *moves, size_t *count) {
  if (moved(moves, element) != nullptr) return true;
  if (PyErr_Occurred()) return false;
  QuorvelElement *top = outermost(element);
  QuorvelElement *copy = fns.quorvel_element_copy(top, fresh);
  if (copy == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  return enter_moves(top, copy, moves, count);
}

// Copies the reachable part into `fresh`; false with the error set.
bool copy_reachable(StreamTree *tree, QuorvelDocument *fresh, ElementRegistry *registry, PyObject *moves,
                    size_t *count) {
  QuorvelElement *root = fns.quorvel_document_root(tree->doc);
  if (root != nullptr) {
    QuorvelElement *copy = fns.quorvel_element_copy(root, fresh);
    if (copy == nullptr || fns.quorvel_document_set_root(fresh, copy) != QUORVEL_OK) {
      PyErr_NoMemory();
      return false;
    }
    if (!enter_moves(root, copy, moves, count)) return false;
  }
  for (ElementObject *wrapper = registry->first; wrapper != nullptr; wrapper = wrapper->next) {
    if (wrapper->raw == 0 || is_poisoned(wrapper)) continue;
    if (!copy_detached(element_of(wrapper), fresh, moves, count)) return false;
  }
  // An open element the caller took out of the tree still receives the
  // elements that follow.
  const size_t depth = fns.quorvel_pull_tree_depth(tree->builder);
  for (size_t i = 0; i < depth; ++i)
    if (!copy_detached(fns.quorvel_pull_tree_open_element(tree->builder, i), fresh, moves, count)) return false;
  return true;
}

}  // namespace

size_t stream_tree_elements(const StreamTree *tree) {
  return tree->copied + fns.quorvel_pull_tree_built(tree->builder);
}

bool stream_tree_maybe_compact(StreamTree *tree, PyObject *document) {
  QuorvelElement *root = fns.quorvel_document_root(tree->doc);
  size_t reachable = root ? count_elements(root) : 0;
  size_t doubled = reachable * 2;
  const size_t elements = stream_tree_elements(tree);
  if (doubled > elements) {
    tree->next_check = (doubled > kSmallestCheck ? doubled : kSmallestCheck) + elements;
    return true;
  }
  auto *registry = static_cast<ElementRegistry *>(PyCapsule_GetPointer(tree->registry_capsule, kRegistryCapsuleName));
  if (registry == nullptr) return false;
  QuorvelDocument *fresh = fns.quorvel_document_create();
  PyObject *moves = PyDict_New();
  const size_t depth = fns.quorvel_pull_tree_depth(tree->builder);
  auto *open = static_cast<QuorvelElement **>(PyMem_Malloc((depth ? depth : 1) * sizeof(QuorvelElement *)));
  size_t count = 0;
  bool copied = fresh != nullptr && moves != nullptr && open != nullptr &&
                copy_reachable(tree, fresh, registry, moves, &count);
  for (size_t i = 0; copied && i < depth; ++i)
    copied = (open[i] = moved(moves, fns.quorvel_pull_tree_open_element(tree->builder, i))) != nullptr;
  PyObject *address = copied ? PyLong_FromVoidPtr(fresh) : nullptr;
  if (address == nullptr || PyObject_SetAttrString(document, "address", address) < 0) {
    Py_XDECREF(address);
    Py_XDECREF(moves);
    PyMem_Free(open);
    if (fresh != nullptr) fns.quorvel_document_free(fresh);
    if (!PyErr_Occurred()) PyErr_NoMemory();
    return false;
  }
  Py_DECREF(address);
  // Nothing below can fail: every element that is moved has its copy, and
  // each open element is one of them.
  fns.quorvel_pull_tree_rebase(tree->builder, fresh, open);
  PyMem_Free(open);
  for (ElementObject *wrapper = registry->first; wrapper != nullptr; wrapper = wrapper->next) {
    if (wrapper->raw == 0 || is_poisoned(wrapper)) continue;
    wrapper->raw = reinterpret_cast<uintptr_t>(moved(moves, element_of(wrapper)));
  }
  Py_DECREF(moves);
  fns.quorvel_document_free(tree->doc);
  tree->doc = fresh;
  tree->copied = count;
  tree->next_check = (count * 2 > kSmallestCheck ? count * 2 : kSmallestCheck) + count;
  return true;
}

}  // namespace qv_accel
