// The parse functions, close_document and document_root.
#include <cstring>

#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

// Options that switch recovery on or off and keep the thread's strict mode
// and nesting limit as they are.
QuorvelParseOptions recover_options(uint32_t flags, bool recover) {
  QuorvelParseOptions options{};
  options.flags = flags;
  options.strict = -1;
  options.max_depth = 0;
  options.recover = recover ? 1 : 0;
  return options;
}

// (address, capsule, status) for a document, (None, None, status) without
// one. When the tuple cannot be made the document is freed: nothing else
// would ever release it.
PyObject *parse_result(QuorvelDocument *document, int status) {
  if (document == nullptr) return Py_BuildValue("(OOi)", Py_None, Py_None, status);
  PyObject *result = PyTuple_New(3);
  PyObject *address = PyLong_FromVoidPtr(document);
  PyObject *capsule = new_registry_capsule();
  PyObject *code = PyLong_FromLong(status);
  if (result == nullptr || address == nullptr || capsule == nullptr || code == nullptr) {
    Py_XDECREF(result);
    Py_XDECREF(address);
    Py_XDECREF(capsule);
    Py_XDECREF(code);
    free_document_keeping_error(document);
    return nullptr;
  }
  PyTuple_SET_ITEM(result, 0, address);
  PyTuple_SET_ITEM(result, 1, capsule);
  PyTuple_SET_ITEM(result, 2, code);
  return result;
}

// parse and parse_with_encoding differ only in the entry point used
// without recovery.
PyObject *parse_bytes(PyObject *args, bool with_encoding) {
  const char *data = nullptr;
  Py_ssize_t length = 0;
  int recover = 0;
  unsigned int flags = 0;  // QUORVEL_PARSE_* bits
  if (!PyArg_ParseTuple(args, "y#p|I", &data, &length, &recover, &flags)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  int status = 0;
  QuorvelDocument *document = nullptr;
  if (recover || flags) {
    QuorvelParseOptions options = recover_options(flags, recover != 0);
    document = fns.quorvel_parse_string_ex(data, static_cast<size_t>(length), &options, &status);
  } else {
    auto parse = with_encoding ? fns.quorvel_parse_string_with_encoding : fns.quorvel_parse_string;
    document = parse(data, static_cast<size_t>(length), &status);
  }
  return parse_result(document, status);
}

}  // namespace

void free_document_keeping_error(QuorvelDocument *document) {
  // The allocation error stays the call's result, whatever the free does.
  PyObject *type = nullptr;
  PyObject *value = nullptr;
  PyObject *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  fns.quorvel_document_free(document);
  PyErr_Restore(type, value, traceback);
}

PyObject *accel_parse(PyObject *, PyObject *args) { return parse_bytes(args, false); }

PyObject *accel_parse_with_encoding(PyObject *, PyObject *args) { return parse_bytes(args, true); }

PyObject *accel_parse_inplace(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  Py_ssize_t length = 0;
  int recover = 0;
  int flags = 0;
  if (!PyArg_ParseTuple(args, "Knpi", &address, &length, &recover, &flags)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  // A negative length would reach the parser as a huge size and read far
  // beyond the caller's buffer.
  if (length < 0) {
    PyErr_SetString(PyExc_ValueError, "length must not be negative");
    return nullptr;
  }
  char *buffer = reinterpret_cast<char *>(static_cast<uintptr_t>(address));
  int status = 0;
  QuorvelDocument *document = nullptr;
  if (!recover && flags == 0) {
    document = fns.quorvel_parse_string_inplace(buffer, static_cast<size_t>(length), &status);
  } else {
    QuorvelParseOptions options = recover_options(static_cast<uint32_t>(flags), recover != 0);
    document = fns.quorvel_parse_string_ex(buffer, static_cast<size_t>(length), &options, &status);
  }
  return parse_result(document, status);
}

PyObject *accel_parse_file(PyObject *, PyObject *args) {
  const char *path = nullptr;
  Py_ssize_t length = 0;
  if (!PyArg_ParseTuple(args, "y#", &path, &length)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  // The library reads the path up to its first NUL: a path with an embedded
  // NUL would name another file.
  if (std::memchr(path, '\0', static_cast<size_t>(length)) != nullptr) {
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    return nullptr;
  }
  int status = 0;
  QuorvelDocument *document = fns.quorvel_parse_file(path, &status);
  return parse_result(document, status);
}

PyObject *accel_close_document(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  if (!PyArg_ParseTuple(args, "K", &address)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (state.bound) fns.quorvel_document_free(reinterpret_cast<QuorvelDocument *>(static_cast<uintptr_t>(address)));
  Py_RETURN_NONE;
}

PyObject *accel_document_root(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *document = nullptr;
  if (!PyArg_ParseTuple(args, "KO", &address, &document)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  QuorvelElement *root = fns.quorvel_document_root(reinterpret_cast<QuorvelDocument *>(static_cast<uintptr_t>(address)));
  if (root == nullptr) Py_RETURN_NONE;
  return wrap_element(reinterpret_cast<uintptr_t>(root), document, registry_of(document));
}

}  // namespace qv_accel
