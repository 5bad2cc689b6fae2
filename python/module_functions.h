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
PyObject *accel_registry_wrappers(PyObject *module, PyObject *document);
PyObject *accel_rehome(PyObject *module, PyObject *args);
PyObject *accel_serialize_doc_opts(PyObject *module, PyObject *args);
PyObject *accel_serialize_elem_opts(PyObject *module, PyObject *args);
// The writer of quorvel.etree's Python element trees.
PyObject *accel_etree_write(PyObject *module, PyObject *args);
// quorvel.etree's tree built from a document the library reads.
PyObject *accel_etree_build(PyObject *module, PyObject *args);
// The pairing of such a tree with its library copy.
PyObject *accel_etree_claim(PyObject *module, PyObject *args);
PyObject *accel_etree_pair(PyObject *module, PyObject *args);
PyObject *accel_etree_replay(PyObject *module, PyObject *args);
PyObject *accel_etree_pair_children(PyObject *module, PyObject *args);
PyObject *accel_etree_pair_up(PyObject *module, PyObject *args);
// The start and end events of such a tree, for iterparse.

// Event replay, iterparse and plan conversion.
PyObject *accel_iterparse_next(PyObject *module, PyObject *args);
PyObject *accel_iterparse_step(PyObject *module, PyObject *args);
PyObject *accel_stream_open(PyObject *module, PyObject *args);
PyObject *accel_stream_next(PyObject *module, PyObject *args);
PyObject *accel_plan_shape_build(PyObject *module, PyObject *args);
PyObject *accel_plan_convert(PyObject *module, PyObject *args);
PyObject *accel_sax_drain(PyObject *module, PyObject *args);

// Attributes, tree queries and the subtree cursor.
PyObject *accel_attribute_pairs(PyObject *module, PyObject *args);
PyObject *accel_children(PyObject *module, PyObject *element);
PyObject *accel_find_first(PyObject *module, PyObject *args);
PyObject *accel_find_path(PyObject *module, PyObject *args);
PyObject *accel_subtree_iter(PyObject *module, PyObject *args);
// Creates the SubtreeIterator type.
PyTypeObject *make_cursor_type();

// XPath and XQuery evaluation.
PyObject *accel_nodeset(PyObject *module, PyObject *args);
PyObject *accel_nodeset_ns(PyObject *module, PyObject *args);
PyObject *accel_nodeset_vars(PyObject *module, PyObject *args);
PyObject *accel_compiled_eval(PyObject *module, PyObject *args);
PyObject *accel_xquery_eval(PyObject *module, PyObject *args);
// Keeps the typed conversion of results holding other items than elements.
PyObject *accel_set_converter(PyObject *module, PyObject *converter);

}  // namespace qv_accel
