// Interned strs held for the length of one call: the attribute names a
// walk over Python objects reads or sets on every node.
#pragma once

#include <cstddef>

#include "python/py_compat.h"

namespace qv_accel {

template <size_t N>
class InternedNames {
 public:
  InternedNames() = default;
  InternedNames(const InternedNames &) = delete;
  InternedNames &operator=(const InternedNames &) = delete;
  ~InternedNames() {
    for (PyObject *name : names_) Py_XDECREF(name);
  }

  // Interns the texts, in order; false with the error set.
  bool make(const char *const (&texts)[N]) {
    for (size_t i = 0; i < N; ++i) {
      names_[i] = PyUnicode_InternFromString(texts[i]);
      if (names_[i] == nullptr) return false;
    }
    return true;
  }
  PyObject *operator[](size_t i) const { return names_[i]; }

 private:
  PyObject *names_[N] = {};
};

}  // namespace qv_accel
