// The module definition and its initialisation.
#include "python/document_lock.h"
#include "python/element.h"
#include "python/element_attributes.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

// The calling convention in each entry fixes what the function gets as its second argument: the
// argument tuple under METH_VARARGS, which accel_parse unpacks with PyArg_ParseTuple, the single
// object itself under METH_O, as for children, and null under METH_NOARGS. A changed flag
// therefore needs a matching change in the function. The interpreter reads entries up to the
// all-null one, so new entries go before it. The function objects keep pointing into this array,
// which is why it has static storage.
PyMethodDef accel_methods[] = {
    // In the order of the package's method table.
    {"attribute_pairs", accel_attribute_pairs, METH_VARARGS,
     "attribute_pairs(element, ns) -> [(name, value[, prefix, uri]), ...]"},
    {"create", accel_create, METH_VARARGS, "create(address, ptr, document) -> Element"},
    {"materialize", accel_materialize, METH_VARARGS, "materialize(ptrs, document, addresses) -> list[Element]"},
    {"bind", accel_bind, METH_VARARGS, "bind(addresses_in_Fns_order, error_class) -> None"},
    {"nodeset", accel_nodeset, METH_VARARGS,
     "nodeset(document_address, context_address, expression, document[, version]) -> list | scalar | None"},
    {"nodeset_ns", accel_nodeset_ns, METH_VARARGS,
     "nodeset_ns(document_address, context_address, expression, document, bindings[, version]) -> list | scalar | "
     "None"},
    {"find_first", accel_find_first, METH_VARARGS, "find_first(address, name, document) -> Element | None"},
    {"serialize_elem", accel_serialize_elem, METH_VARARGS,
     "serialize_elem(address, indent, declaration) -> bytes | None"},
    {"parse", accel_parse, METH_VARARGS,
     "parse(data, recover, flags=0) -> (address|None, registry|None, status); flags: QUORVEL_PARSE_* bits"},
    {"parse_with_encoding", accel_parse_with_encoding, METH_VARARGS,
     "parse_with_encoding(data, recover, flags=0) -> (address|None, registry|None, status)"},
    {"parse_inplace", accel_parse_inplace, METH_VARARGS,
     "parse_inplace(address, length, recover, flags) -> (address|None, registry|None, status)"},
    {"parse_file", accel_parse_file, METH_VARARGS, "parse_file(path_bytes) -> (address|None, registry|None, status)"},
    {"close_document", accel_close_document, METH_VARARGS, "close_document(address) -> None"},
    {"document_root", accel_document_root, METH_VARARGS, "document_root(address, document) -> Element | None"},
    {"compiled_eval", accel_compiled_eval, METH_VARARGS,
     "compiled_eval(compiled_address, document_address, context_address, document, bindings, vars_flat) -> list | scalar | None"},
    {"iterparse_next", accel_iterparse_next, METH_VARARGS, "iterparse_next(iterator_address, sentinel) -> Element | None"},
    {"stream_open", accel_stream_open, METH_VARARGS,
     "stream_open(source_bytes, is_path, registry) -> (stream, document_address) | None"},
    {"stream_next", accel_stream_next, METH_VARARGS,
     "stream_next(stream, document, mask, local|None, namespace|None|'*') -> [(event, value), ...]"},
    {"iterparse_step", accel_iterparse_step, METH_VARARGS,
     "iterparse_step(iterator_address, document, local|None, namespace|None|'*') -> Element | None"},
    {"find_path", accel_find_path, METH_VARARGS, "find_path(address, steps, document) -> Element | None"},
    {"subtree_iter", accel_subtree_iter, METH_VARARGS,
     "subtree_iter(element, include_self, ns, local) -> SubtreeIterator"},
    {"children", accel_children, METH_O, "children(element) -> list[Element]"},
    {"serialize_doc", accel_serialize_doc, METH_VARARGS, "serialize_doc(document_address) -> bytes | None"},
    {"new_registry", accel_new_registry, METH_NOARGS,
     "new_registry() -> capsule tracking live elements of a document"},
    {"invalidate", accel_invalidate, METH_O, "invalidate(capsule) -> poison all tracked elements (document closed)"},
    {"plan_shape_build", accel_plan_shape_build, METH_VARARGS, "plan_shape_build(plans, callback_type) -> capsule"},
    {"plan_convert", accel_plan_convert, METH_VARARGS, "plan_convert(result_address, shape_capsule) -> dict"},
    {"serialize_doc_opts", accel_serialize_doc_opts, METH_VARARGS,
     "serialize_doc_opts(address, indent, declaration, encoding|None) -> bytes | None"},
    {"serialize_elem_opts", accel_serialize_elem_opts, METH_VARARGS,
     "serialize_elem_opts(address, indent, declaration, encoding|None) -> bytes | None"},
    {"nodeset_vars", accel_nodeset_vars, METH_VARARGS,
     "nodeset_vars(document_address, context_address, expression, document, vars_flat[, version]) -> list | "
     "scalar | None"},
    {"sax_drain", accel_sax_drain, METH_VARARGS, "sax_drain(recorder_address, handler) -> None"},
    {"xquery_eval", accel_xquery_eval, METH_VARARGS,
     "xquery_eval(query_address, document_address, context_address, document) -> list | scalar | None"},
    {"set_converter", accel_set_converter, METH_O, "set_converter(callable(document, result_address) | None) -> None"},
    {"registry_wrappers", accel_registry_wrappers, METH_O, "registry_wrappers(document) -> list[Element]"},
    {"rehome", accel_rehome, METH_VARARGS, "rehome(element, address, document) -> None"},
    {"etree_write", accel_etree_write, METH_VARARGS,
     "etree_write(root, kinds, plan, charset, short_empty, empty_end, with_tail) -> bytes | None"},
    {"etree_build", accel_etree_build, METH_VARARGS,
     "etree_build(data, kinds, comments=True, pis=True, blank_text=True, copy=None, events=0) -> Element | None, "
     "or (Element, document, registry, root_address) with a copy, or (Element, elements, names | None) with events"},
    {"etree_claim", accel_etree_claim, METH_VARARGS,
     "etree_claim(root, cache, element_class, attrib_class, shared_attrib_class) -> (elements, watched)"},
    {"etree_pair", accel_etree_pair, METH_VARARGS,
     "etree_pair(elements, library_root_address) -> (tree_element, library_element) | None"},
    {"etree_replay", accel_etree_replay, METH_VARARGS,
     "etree_replay(data, calls, element_class, blank_text) -> True | None"},
    {"etree_pair_children", accel_etree_pair_children, METH_VARARGS,
     "etree_pair_children(parent, address, tree_element, library_element) -> bool"},
    {"etree_pair_up", accel_etree_pair_up, METH_VARARGS,
     "etree_pair_up(address, tree_element, library_element) -> Element | None"},
    {nullptr, nullptr, 0, nullptr},
};

// The first null after the method table is the slot array, and leaving it null is what makes
// PyInit__quorvelaccel build and return the finished module itself. The remaining nulls are the
// traverse, clear and free hooks: with no free hook, the type references that initialisation puts
// into the shared state are not released when the module object goes.
PyModuleDef accel_module = {
    PyModuleDef_HEAD_INIT,
    "quorvel._quorvelaccel",
    "C-accelerated Element allocation and accessors for quorvel.",
    -1,  // single-phase initialisation: the state is process-wide
    accel_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The module interface version the module is built against (CPython's
// PYTHON_API_VERSION since 3.0).
constexpr int kModuleApiVersion = 1013;

}  // namespace
}  // namespace qv_accel

// The import system finds this function by its name, PyInit_ followed by the last part of the
// dotted module name, so the two must change together. Each type passes through the same steps: it
// is made, published on the module where scripts need it, then handed to the shared state. A
// failure returns null with the error set, which makes the import fail.
PyMODINIT_FUNC PyInit__quorvelaccel(void) {
  using namespace qv_accel;
  // The new reference belongs to this function until the final return, so each failure path below
  // has to drop it.
  PyObject *module = PyModule_Create2(&accel_module, kModuleApiVersion);
  if (module == nullptr) return nullptr;
  PyTypeObject *element_type = make_element_type();
  // A null type stops the test before anything is added. PyModule_AddObjectRef takes a reference
  // of its own and leaves the caller's alone whether it succeeds or fails, so one release in the
  // branch serves both failures.
  if (element_type == nullptr || PyModule_AddObjectRef(module, "Element", reinterpret_cast<PyObject *>(element_type)) < 0) {
    Py_XDECREF(element_type);
    Py_DECREF(module);
    return nullptr;
  }
  // The local reference moves into the state here, so the Element type ends with two owners, the
  // module's dict and the state, and later failure paths must not release it. The macro stores the
  // new pointer before it drops the old one, so the state never holds a released type, and a type
  // left by an earlier run is not leaked.
  Py_XSETREF(state.element_type, element_type);
  PyTypeObject *readonly_dict_type = make_readonly_dict_type();
  PyTypeObject *cursor_type = make_cursor_type();
  // The two types are checked together, so either may be null in the branch. Only the cursor type
  // becomes a module attribute; the read-only dict type is reached through the state alone.
  if (readonly_dict_type == nullptr || cursor_type == nullptr ||
      PyModule_AddObjectRef(module, "SubtreeIterator", reinterpret_cast<PyObject *>(cursor_type)) < 0) {
    Py_XDECREF(readonly_dict_type);
    Py_XDECREF(cursor_type);
    Py_DECREF(module);
    return nullptr;
  }
  // Both references move only after the whole check has passed; until then the branch above still
  // owns them.
  Py_XSETREF(state.readonly_dict_type, readonly_dict_type);
  Py_XSETREF(state.cursor_type, cursor_type);
  PyTypeObject *lock_type = make_document_lock_type();
  // By this point the state owns the three earlier types, so a failure here releases just the lock
  // type and the module.
  if (lock_type == nullptr || PyModule_AddObjectRef(module, "DocumentLock", reinterpret_cast<PyObject *>(lock_type)) < 0) {
    Py_XDECREF(lock_type);
    Py_DECREF(module);
    return nullptr;
  }
  Py_XSETREF(state.document_lock_type, lock_type);
  // The caller takes over the module reference. Because the state holds its own references, the
  // types outlive a script that deletes an attribute such as Element from the module.
  return module;
}
