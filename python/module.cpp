// The module definition and its initialisation.
#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

PyMethodDef accel_methods[] = {
    {"create", accel_create, METH_VARARGS, "create(address, ptr, document) -> Element"},
    {"materialize", accel_materialize, METH_VARARGS, "materialize(ptrs, document, addresses) -> list[Element]"},
    {"bind", accel_bind, METH_VARARGS, "bind(addresses_in_Fns_order, error_class) -> None"},
    {"serialize_elem", accel_serialize_elem, METH_VARARGS,
     "serialize_elem(address, indent, declaration) -> bytes | None"},
    {"parse", accel_parse, METH_VARARGS, "parse(data, recover) -> (address|None, registry|None, status)"},
    {"parse_with_encoding", accel_parse_with_encoding, METH_VARARGS,
     "parse_with_encoding(data, recover) -> (address|None, registry|None, status)"},
    {"parse_inplace", accel_parse_inplace, METH_VARARGS,
     "parse_inplace(address, length, recover, flags) -> (address|None, registry|None, status)"},
    {"parse_file", accel_parse_file, METH_VARARGS, "parse_file(path_bytes) -> (address|None, registry|None, status)"},
    {"close_document", accel_close_document, METH_VARARGS, "close_document(address) -> None"},
    {"document_root", accel_document_root, METH_VARARGS, "document_root(address, document) -> Element | None"},
    {"iterparse_next", accel_iterparse_next, METH_VARARGS, "iterparse_next(iterator_address, sentinel) -> Element | None"},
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
    {"sax_drain", accel_sax_drain, METH_VARARGS, "sax_drain(recorder_address, handler) -> None"},
    {nullptr, nullptr, 0, nullptr},
};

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

PyMODINIT_FUNC PyInit__quorvelaccel(void) {
  using namespace qv_accel;
  PyObject *module = PyModule_Create2(&accel_module, kModuleApiVersion);
  if (module == nullptr) return nullptr;
  PyTypeObject *element_type = make_element_type();
  if (element_type == nullptr || PyModule_AddObjectRef(module, "Element", reinterpret_cast<PyObject *>(element_type)) < 0) {
    Py_XDECREF(element_type);
    Py_DECREF(module);
    return nullptr;
  }
  Py_XSETREF(state.element_type, element_type);
  return module;
}
