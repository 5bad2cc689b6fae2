// Serialization of elements and documents into bytes objects.
#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

QuorvelSerializeOptions serialize_options(int indent, int declaration, const char *encoding) {
  QuorvelSerializeOptions options{};
  options.indent = indent;
  options.declaration = declaration;
  options.encoding = encoding;
  return options;
}

// Size query, then a fill straight into the bytes object. The text is kept
// only when the fill answers the size the query gave: any other answer
// means the bytes object was not (fully) written.
PyObject *serialize_element(unsigned long long address, const QuorvelSerializeOptions *options) {
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound || fns.quorvel_element_serialize_into == nullptr) Py_RETURN_NONE;
  auto *element = reinterpret_cast<QuorvelElement *>(static_cast<uintptr_t>(address));
  size_t size = fns.quorvel_element_serialize_into(element, nullptr, 0, nullptr, options);
  if (size == 0 || size > static_cast<size_t>(PY_SSIZE_T_MAX)) Py_RETURN_NONE;
  PyObject *bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size - 1));
  if (bytes == nullptr) return nullptr;
  uint64_t length = 0;
  size_t filled = fns.quorvel_element_serialize_into(element, PyBytes_AS_STRING(bytes), size, &length, options);
  if (filled != size) {
    Py_DECREF(bytes);
    Py_RETURN_NONE;
  }
  return bytes;
}

// The document's text as bytes; a missing text gives null without an error
// set, for the caller to answer.
PyObject *serialize_document(unsigned long long address, const QuorvelSerializeOptions *options) {
  char *text = fns.quorvel_document_serialize(reinterpret_cast<QuorvelDocument *>(static_cast<uintptr_t>(address)),
                                              options);
  if (text == nullptr) return nullptr;
  PyObject *bytes = PyBytes_FromString(text);
  fns.quorvel_free_string(text);
  return bytes;
}

// The arguments (address, indent, declaration, encoding or None) as an
// options record that is always passed.
bool parse_full_options(PyObject *args, unsigned long long *address, QuorvelSerializeOptions *options) {
  int indent = 0;
  int declaration = 0;
  const char *encoding = nullptr;
  if (!PyArg_ParseTuple(args, "Kiiz", address, &indent, &declaration, &encoding)) return false;
  *options = serialize_options(indent, declaration, encoding);
  return true;
}

}  // namespace

PyObject *accel_serialize_elem(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  int indent = 0;
  int declaration = 0;
  if (!PyArg_ParseTuple(args, "Kii", &address, &indent, &declaration)) return nullptr;
  if (indent == 0 && declaration == 0) return serialize_element(address, nullptr);
  QuorvelSerializeOptions options = serialize_options(indent, declaration, declaration != 0 ? "UTF-8" : nullptr);
  return serialize_element(address, &options);
}

PyObject *accel_serialize_elem_opts(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  QuorvelSerializeOptions options{};
  if (!parse_full_options(args, &address, &options)) return nullptr;
  return serialize_element(address, &options);
}

PyObject *accel_serialize_doc(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  if (!PyArg_ParseTuple(args, "K", &address)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  PyObject *bytes = serialize_document(address, nullptr);
  if (bytes == nullptr && !PyErr_Occurred()) return raise_module_error("serialization failed");
  return bytes;
}

PyObject *accel_serialize_doc_opts(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  QuorvelSerializeOptions options{};
  if (!parse_full_options(args, &address, &options)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  PyObject *bytes = serialize_document(address, &options);
  if (bytes == nullptr && !PyErr_Occurred()) Py_RETURN_NONE;
  return bytes;
}

}  // namespace qv_accel
