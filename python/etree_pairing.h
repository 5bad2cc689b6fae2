// The pairing of a quorvel.etree tree's elements with the elements of its
// library copy, both ways: library element address -> tree element, and
// id(tree element) -> library element address (the dicts the package's
// LibraryCopy keeps).
#pragma once

#include <cstdint>

#include "python/py_compat.h"

namespace qv_accel {

class Pairing {
 public:
  Pairing() = default;
  Pairing(const Pairing &) = delete;
  Pairing &operator=(const Pairing &) = delete;
  ~Pairing() {
    Py_XDECREF(tree_element_);
    Py_XDECREF(library_element_);
  }

  // Makes the two dicts; false with the error set.
  bool make() {
    tree_element_ = PyDict_New();
    library_element_ = tree_element_ != nullptr ? PyDict_New() : nullptr;
    return library_element_ != nullptr;
  }

  // Pairs the library element at `theirs` with the tree element `mine`;
  // false with the error set.
  bool add(const void *theirs, PyObject *mine) {
    PyObject *raw = PyLong_FromUnsignedLongLong(reinterpret_cast<uintptr_t>(theirs));
    PyObject *identity = raw != nullptr ? PyLong_FromVoidPtr(mine) : nullptr;
    bool ok = identity != nullptr && PyDict_SetItem(tree_element_, raw, mine) == 0 &&
              PyDict_SetItem(library_element_, identity, raw) == 0;
    Py_XDECREF(raw);
    Py_XDECREF(identity);
    return ok;
  }

  // The dicts handed over (new references), in the order named above.
  PyObject *take_tree_element() {
    PyObject *taken = tree_element_;
    tree_element_ = nullptr;
    return taken;
  }
  PyObject *take_library_element() {
    PyObject *taken = library_element_;
    library_element_ = nullptr;
    return taken;
  }

 private:
  PyObject *tree_element_ = nullptr;
  PyObject *library_element_ = nullptr;
};

}  // namespace qv_accel
