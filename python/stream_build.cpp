// stream_open / stream_next: iterparse's events, read from the pull parser
// and built into one document as they come, in batches of (event, value)
// pairs.
#include <cstring>

#include "python/module_functions.h"
#include "python/stream_tree.h"

namespace qv_accel {
namespace {

constexpr const char *kStreamCapsuleName = "quorvel.stream";
// Elements a document holds before its reachable part is first counted.
constexpr size_t kFirstCheck = 32768;
// Events handed back by one stream_next call at most.
constexpr Py_ssize_t kBatch = 64;

void free_tree(StreamTree *tree) {
  if (state.bound) {
    fns.quorvel_pull_tree_free(tree->builder);
    fns.quorvel_pull_free(tree->pull);
  }
  Py_XDECREF(tree->source);  // after the pull that reads it
  Py_XDECREF(tree->registry_capsule);
  PyMem_Free(tree);
}

void stream_capsule_free(PyObject *capsule) {
  auto *tree = static_cast<StreamTree *>(PyCapsule_GetPointer(capsule, kStreamCapsuleName));
  if (tree != nullptr) free_tree(tree);
}

StreamTree *tree_of(PyObject *capsule) {
  if (!PyCapsule_CheckExact(capsule)) {
    PyErr_SetString(PyExc_TypeError, "expected a stream capsule");
    return nullptr;
  }
  return static_cast<StreamTree *>(PyCapsule_GetPointer(capsule, kStreamCapsuleName));
}

ElementRegistry *registry_in(const StreamTree *tree) {
  return static_cast<ElementRegistry *>(PyCapsule_GetPointer(tree->registry_capsule, kRegistryCapsuleName));
}

// Appends (event, value) to the batch, taking the reference to value.
bool emit(PyObject *batch, const char *event, PyObject *value) {
  if (value == nullptr) return false;
  PyObject *pair = Py_BuildValue("(sN)", event, value);
  if (pair == nullptr) return false;
  int added = PyList_Append(batch, pair);
  Py_DECREF(pair);
  return added == 0;
}

PyObject *wrap(StreamTree *tree, QuorvelElement *element, PyObject *document) {
  return wrap_element(reinterpret_cast<uintptr_t>(element), document, registry_in(tree));
}

// Takes one step of the builder into the batch; false with the error set
// on failure.
bool take(StreamTree *tree, const QuorvelPullTreeStep &step, PyObject *batch, PyObject *document, int mask) {
  switch (step.kind) {
    case QUORVEL_PULL_TREE_START_NS:
      return emit(batch, "start-ns", Py_BuildValue("(ss)", step.prefix ? step.prefix : "", step.uri ? step.uri : ""));
    case QUORVEL_PULL_TREE_START:
      if (!emit(batch, "start", wrap(tree, step.element, document))) return false;
      break;
    case QUORVEL_PULL_TREE_END:
      if (step.matches && !emit(batch, "end", wrap(tree, step.element, document))) return false;
      for (size_t i = 0; (mask & QUORVEL_PULL_TREE_WANT_END_NS) && i < step.declarations; ++i)
        if (!emit(batch, "end-ns", Py_NewRef(Py_None))) return false;
      break;
    case QUORVEL_PULL_TREE_ERROR:
      tree->finished = true;
      return emit(batch, "error", Py_BuildValue("(sii)", step.message ? step.message : "parse error", step.line,
                                                step.column));
    default:
      tree->finished = true;
      return true;
  }
  // Past an element step: the document is rebuilt once most of it is
  // unreachable.
  if (stream_tree_elements(tree) >= tree->next_check) return stream_tree_maybe_compact(tree, document);
  return true;
}

}  // namespace

// stream_open(source, is_path, registry) -> (stream, document address): a
// builder over XML bytes or a file path, whose document the caller wraps
// in a Document holding `registry`; None when the file cannot be opened.
PyObject *accel_stream_open(PyObject *, PyObject *args) {
  PyObject *source = nullptr;
  int is_path = 0;
  PyObject *registry = nullptr;
  if (!PyArg_ParseTuple(args, "OpO", &source, &is_path, &registry)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  if (!PyBytes_Check(source) || !PyCapsule_IsValid(registry, kRegistryCapsuleName)) {
    PyErr_SetString(PyExc_TypeError, "stream_open takes bytes and a registry capsule");
    return nullptr;
  }
  // Bytes never change: the pull reads them in place, and the tree holds
  // them for as long as the pull lives.
  QuorvelPull *pull = is_path ? fns.quorvel_pull_new_file(PyBytes_AS_STRING(source))
                              : fns.quorvel_pull_new_in_place(PyBytes_AS_STRING(source),
                                                              static_cast<size_t>(PyBytes_GET_SIZE(source)), 0);
  if (pull == nullptr) Py_RETURN_NONE;
  auto *tree = static_cast<StreamTree *>(PyMem_Calloc(1, sizeof(StreamTree)));
  if (tree == nullptr) {
    fns.quorvel_pull_free(pull);
    return PyErr_NoMemory();
  }
  tree->pull = pull;
  if (!is_path) tree->source = Py_NewRef(source);
  tree->registry_capsule = Py_NewRef(registry);
  tree->next_check = kFirstCheck;
  tree->doc = fns.quorvel_document_create();
  tree->builder = tree->doc ? fns.quorvel_pull_tree_new(pull, tree->doc) : nullptr;
  PyObject *capsule = tree->builder ? PyCapsule_New(tree, kStreamCapsuleName, stream_capsule_free) : nullptr;
  if (capsule == nullptr) {
    if (tree->doc) fns.quorvel_document_free(tree->doc);
    free_tree(tree);
    return PyErr_Occurred() ? nullptr : PyErr_NoMemory();
  }
  return Py_BuildValue("(NK)", capsule, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(tree->doc)));
}

// stream_next(stream, document, mask, local, uri) -> list of (event, value):
// up to a batch of the events `mask` asks for (QUORVEL_PULL_TREE_WANT_*: 1 start, 2 end, 4 start-ns,
// 8 end-ns), start and end only for the elements that pass the name test
// (see passes); an empty list at the end. A parse error comes last as
// ("error", (message, line, column)).
PyObject *accel_stream_next(PyObject *, PyObject *args) {
  PyObject *capsule = nullptr;
  PyObject *document = nullptr;
  int mask = 0;
  PyObject *local = nullptr;
  PyObject *uri = nullptr;
  if (!PyArg_ParseTuple(args, "OOiOO", &capsule, &document, &mask, &local, &uri)) return nullptr;
  StreamTree *tree = tree_of(capsule);
  if (tree == nullptr) return nullptr;
  if (local != Py_None && !PyBytes_Check(local)) {
    PyErr_SetString(PyExc_TypeError, "the name filter must be bytes or None");
    return nullptr;
  }
  if (!PyUnicode_Check(uri) && uri != Py_None && !PyBytes_Check(uri)) {
    PyErr_SetString(PyExc_TypeError, "the namespace filter must be bytes, None or '*'");
    return nullptr;
  }
  PyObject *address = PyObject_GetAttrString(document, "address");
  if (address == nullptr) return nullptr;
  unsigned long long current = PyLong_AsUnsignedLongLongMask(address);
  Py_DECREF(address);
  if (!state.bound || current != reinterpret_cast<uintptr_t>(tree->doc)) return raise_module_error(kClosedDocument);
  // The filter is the call's: set it each time (it costs a copy of two names).
  const bool any_namespace = PyUnicode_Check(uri);
  if (fns.quorvel_pull_tree_filter(tree->builder, static_cast<unsigned>(mask),
                                   local == Py_None ? nullptr : PyBytes_AS_STRING(local),
                                   local == Py_None || any_namespace || uri == Py_None ? nullptr : PyBytes_AS_STRING(uri),
                                   any_namespace ? 1 : 0) != QUORVEL_OK)
    return PyErr_NoMemory();
  PyObject *batch = PyList_New(0);
  if (batch == nullptr) return nullptr;
  while (!tree->finished && PyList_GET_SIZE(batch) < kBatch) {
    QuorvelPullTreeStep step;
    if (fns.quorvel_pull_tree_next(tree->builder, &step) != QUORVEL_OK) {
      Py_DECREF(batch);
      return PyErr_NoMemory();
    }
    if (!take(tree, step, batch, document, mask)) {
      Py_DECREF(batch);
      return nullptr;
    }
  }
  return batch;
}

}  // namespace qv_accel
