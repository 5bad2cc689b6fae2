// The module-level functions, gathered here for the method table.
#pragma once

#include "py_compat.h"

namespace qv_accel {

PyObject *accel_create(PyObject *module, PyObject *args);
PyObject *accel_materialize(PyObject *module, PyObject *args);
PyObject *accel_bind(PyObject *module, PyObject *args);
PyObject *accel_serialize_elem(PyObject *module, PyObject *args);
PyObject *accel_parse(PyObject *module, PyObject *args);
PyObject *accel_parse_with_encoding(PyObject *module, PyObject *args);
PyObject *accel_parse_inplace(PyObject *module, PyObject *args);
PyObject *accel_parse_file(PyObject *module, PyObject *args);
PyObject *accel_close_document(PyObject *module, PyObject *args);
PyObject *accel_document_root(PyObject *module, PyObject *args);
PyObject *accel_serialize_doc(PyObject *module, PyObject *args);
PyObject *accel_new_registry(PyObject *module, PyObject *unused);
PyObject *accel_invalidate(PyObject *module, PyObject *capsule);
PyObject *accel_serialize_doc_opts(PyObject *module, PyObject *args);
PyObject *accel_serialize_elem_opts(PyObject *module, PyObject *args);

// Event replay, iterparse and plan conversion.
PyObject *accel_iterparse_next(PyObject *module, PyObject *args);
PyObject *accel_plan_shape_build(PyObject *module, PyObject *args);
PyObject *accel_plan_convert(PyObject *module, PyObject *args);
PyObject *accel_sax_drain(PyObject *module, PyObject *args);

}  // namespace qv_accel
