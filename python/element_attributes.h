// The attribute surface of the Element type: the read-only attribute
// dictionary, lookups by name, the list methods and attribute_pairs.
#pragma once

#include "python/element.h"

namespace qv_accel {

// The `attrib` getter: the wrapper's ReadOnlyDict, built on first read.
PyObject *element_attrib(PyObject *self, void *closure);

// The Element methods get, get_int, get_float, get_bool (name, default)
// and keys, values, items (no arguments).
PyObject *element_get(PyObject *self, PyObject *args);
PyObject *element_get_int(PyObject *self, PyObject *args);
PyObject *element_get_float(PyObject *self, PyObject *args);
PyObject *element_get_bool(PyObject *self, PyObject *args);
PyObject *element_keys(PyObject *self, PyObject *unused);
PyObject *element_values(PyObject *self, PyObject *unused);
PyObject *element_items(PyObject *self, PyObject *unused);

// Hands out a list built here whose entries are strs, None or untracked
// tuples of those: nothing in it can reach back to the list, so the cycle
// collector is told not to visit it. Lists of attributes are made by the
// hundred thousand and kept, and every full collection would otherwise
// walk each of them and its pairs. A
// cycle a caller later builds through such a list is not collected: it is
// freed once broken by hand. Null passes through.
PyObject *unwatched_list(PyObject *list);

// Creates the ReadOnlyDict type (a dict subclass refusing item assignment).
PyTypeObject *make_readonly_dict_type();

}  // namespace qv_accel
