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

enum EventMask : int { kWantStart = 1, kWantEnd = 2, kWantStartNs = 4, kWantEndNs = 8 };
enum PullKind : int32_t {
  kStart = 0, kEnd = 1, kCharacters = 2, kComment = 3, kCData = 4, kInstruction = 5,
  kEndDocument = 6, kError = 7, kStartMapping = 8,
};

void free_tree(StreamTree *tree) {
  if (state.bound) fns.quorvel_pull_free(tree->pull);
  Py_XDECREF(tree->source);  // after the pull that reads it
  PyMem_Free(tree->open);
  PyMem_Free(tree->text);
  Py_XDECREF(tree->pending_ns);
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

bool add_text(StreamTree *tree, const char *text, size_t length) {
  if (text == nullptr || length == 0 || tree->depth == 0) return true;
  size_t needed = tree->text_length + length + 1;
  if (needed > tree->text_capacity) {
    size_t capacity = tree->text_capacity ? tree->text_capacity : 256;
    while (capacity < needed) capacity *= 2;
    void *grown = PyMem_Realloc(tree->text, capacity);
    if (grown == nullptr) {
      PyErr_NoMemory();
      return false;
    }
    tree->text = static_cast<char *>(grown);
    tree->text_capacity = capacity;
  }
  std::memcpy(tree->text + tree->text_length, text, length);
  tree->text_length += length;
  tree->text[tree->text_length] = '\0';
  return true;
}

// Appends a node to the innermost open element, behind the child appended
// there last.
bool append_node(StreamTree *tree, QuorvelNode *node) {
  OpenElement &parent = tree->open[tree->depth - 1];
  // A library bound without the hinted append still builds the tree.
  const QuorvelStatus status =
      node == nullptr ? QUORVEL_ERROR_NULL
      : fns.quorvel_element_append_child_after != nullptr
          ? fns.quorvel_element_append_child_after(parent.element, node, parent.last)
          : fns.quorvel_element_append_child(parent.element, node);
  if (status != QUORVEL_OK) {
    PyErr_NoMemory();
    return false;
  }
  parent.last = node;
  return true;
}

// The run of character data of the open element: its first piece becomes
// a text node at once, read from the event in place; a run that goes on
// (text cut at a reference or next to a CDATA section) is gathered in the
// buffer and given to that node once it ends.
bool take_text(StreamTree *tree, const char *text, size_t length) {
  if (text == nullptr || length == 0 || tree->depth == 0) return true;
  if (tree->run == nullptr) {
    // Event strings end at a NUL, which no XML text holds.
    if (!append_node(tree, fns.quorvel_text_node_create(tree->doc, text))) return false;
    tree->run = tree->open[tree->depth - 1].last;
    return true;
  }
  if (tree->text_length == 0) {
    const char *had = fns.quorvel_text_node_get_content(tree->run);
    if (!add_text(tree, had, had ? std::strlen(had) : 0)) return false;
  }
  return add_text(tree, text, length);
}

// Ends the run of character data.
bool flush_text(StreamTree *tree) {
  QuorvelNode *run = tree->run;
  tree->run = nullptr;
  if (tree->text_length == 0) return true;
  tree->text_length = 0;
  if (fns.quorvel_text_node_set_content(run, tree->text) != QUORVEL_OK) {
    PyErr_NoMemory();
    return false;
  }
  return true;
}

bool is_declaration(const char *name) {
  return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

bool push_open(StreamTree *tree, QuorvelElement *element, size_t declarations) {
  if (tree->depth == tree->open_capacity) {
    size_t capacity = tree->open_capacity ? tree->open_capacity * 2 : 64;
    void *grown = PyMem_Realloc(tree->open, capacity * sizeof(OpenElement));
    if (grown == nullptr) {
      PyErr_NoMemory();
      return false;
    }
    tree->open = static_cast<OpenElement *>(grown);
    tree->open_capacity = capacity;
  }
  tree->open[tree->depth++] = OpenElement{element, nullptr, declarations};
  return true;
}

// Builds the element of a start tag into the tree: its name, its own
// declarations (the pending start-prefix-mapping pairs), its place, then
// its attributes, whose prefixes resolve once it is in place.
QuorvelElement *start_element(StreamTree *tree, const QuorvelPullEvent *event) {
  QuorvelElement *element = fns.quorvel_element_create(tree->doc, event->name && event->name[0] ? event->name : "_");
  if (element == nullptr) {
    PyErr_NoMemory();
    return nullptr;
  }
  ++tree->doc_elements;
  Py_ssize_t declared = PyList_GET_SIZE(tree->pending_ns);
  for (Py_ssize_t i = 0; i < declared; ++i) {
    PyObject *pair = PyList_GET_ITEM(tree->pending_ns, i);
    const char *prefix = PyUnicode_AsUTF8(PyTuple_GET_ITEM(pair, 0));
    const char *uri = PyUnicode_AsUTF8(PyTuple_GET_ITEM(pair, 1));
    if (prefix == nullptr || uri == nullptr) return nullptr;
    // An undeclaration of the default namespace (xmlns="") is kept as an
    // empty default.
    if (fns.quorvel_element_add_namespace_definition(element, prefix[0] ? prefix : nullptr, uri) != QUORVEL_OK) {
      PyErr_NoMemory();
      return nullptr;
    }
  }
  if (tree->depth == 0) {
    if (fns.quorvel_document_set_root(tree->doc, element) != QUORVEL_OK) {
      PyErr_NoMemory();
      return nullptr;
    }
  } else if (!append_node(tree, fns.quorvel_element_as_node(element))) {
    return nullptr;
  }
  for (size_t i = 0; event->attrs != nullptr && i < event->attr_count; ++i) {
    const char *name = event->attrs[2 * i];
    const char *value = event->attrs[2 * i + 1];
    if (name == nullptr || is_declaration(name)) continue;
    if (fns.quorvel_element_set_attribute(element, name, value ? value : "") != QUORVEL_OK) {
      PyErr_NoMemory();
      return nullptr;
    }
  }
  if (!push_open(tree, element, static_cast<size_t>(declared))) return nullptr;
  return element;
}

// The name test of stream_next: any element without a local name; else
// that local name, in the namespace given as bytes, in none for None, in
// any for a str.
bool passes(QuorvelElement *element, PyObject *local, PyObject *uri) {
  if (local == Py_None) return true;
  if (!same_name(fns.quorvel_element_name(element), PyBytes_AS_STRING(local), PyBytes_GET_SIZE(local))) return false;
  if (PyUnicode_Check(uri)) return true;
  const char *found = fns.quorvel_element_namespace(element);
  if (uri == Py_None) return found == nullptr || found[0] == '\0';
  return found != nullptr && same_name(found, PyBytes_AS_STRING(uri), PyBytes_GET_SIZE(uri));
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

bool emit_error(StreamTree *tree, PyObject *batch, const char *message, int line, int column) {
  tree->finished = true;
  return emit(batch, "error", Py_BuildValue("(sii)", message, line, column));
}

// Takes one pull event into the tree and the batch; false with the error
// set on failure.
bool take(StreamTree *tree, const QuorvelPullEvent *event, PyObject *batch, PyObject *document, int mask,
          PyObject *local, PyObject *uri) {
  switch (event->kind) {
    case kCharacters:
    case kCData:
      return take_text(tree, event->value, event->value_len);
    case kStartMapping: {
      PyObject *pair = Py_BuildValue("(ss)", event->name ? event->name : "", event->value ? event->value : "");
      if (pair == nullptr) return false;
      int added = PyList_Append(tree->pending_ns, pair);
      bool kept = added == 0 && (!(mask & kWantStartNs) || emit(batch, "start-ns", Py_NewRef(pair)));
      Py_DECREF(pair);
      return kept;
    }
    case kStart: {
      if (tree->depth == 0 && tree->root_seen) {
        int line = 0, column = 0;
        fns.quorvel_pull_position(tree->pull, &line, &column);
        return emit_error(tree, batch, "Extra content at the end of the document", line, column);
      }
      if (!flush_text(tree)) return false;
      QuorvelElement *element = start_element(tree, event);
      if (element == nullptr) return false;
      tree->root_seen = true;
      if (PyList_GET_SIZE(tree->pending_ns) > 0 &&
          PyList_SetSlice(tree->pending_ns, 0, PyList_GET_SIZE(tree->pending_ns), nullptr) < 0)
        return false;
      if ((mask & kWantStart) && passes(element, local, uri) && !emit(batch, "start", wrap(tree, element, document)))
        return false;
      if (tree->doc_elements >= tree->next_check) return stream_tree_maybe_compact(tree, document);
      return true;
    }
    case kEnd: {
      if (tree->depth == 0) return true;
      if (!flush_text(tree)) return false;
      OpenElement closing = tree->open[--tree->depth];
      if ((mask & kWantEnd) && passes(closing.element, local, uri) &&
          !emit(batch, "end", wrap(tree, closing.element, document)))
        return false;
      for (size_t i = 0; (mask & kWantEndNs) && i < closing.declarations; ++i)
        if (!emit(batch, "end-ns", Py_NewRef(Py_None))) return false;
      return true;
    }
    case kComment:
    case kInstruction: {
      if (tree->depth == 0) return true;
      if (!flush_text(tree)) return false;
      const char *value = event->value ? event->value : "";
      QuorvelNode *node = event->kind == kComment
                              ? fns.quorvel_comment_node_create(tree->doc, value)
                              : fns.quorvel_pi_node_create(tree->doc, event->name ? event->name : "", value);
      return node == nullptr || append_node(tree, node);
    }
    case kEndDocument:
      tree->finished = true;
      return true;
    case kError: {
      int line = 0, column = 0;
      fns.quorvel_pull_error_position(tree->pull, &line, &column);
      return emit_error(tree, batch, event->value ? event->value : "parse error", line, column);
    }
    default:
      return true;
  }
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
  tree->pending_ns = PyList_New(0);
  tree->next_check = kFirstCheck;
  tree->doc = fns.quorvel_document_create();
  PyObject *capsule = tree->pending_ns && tree->doc ? PyCapsule_New(tree, kStreamCapsuleName, stream_capsule_free) : nullptr;
  if (capsule == nullptr) {
    if (tree->doc) fns.quorvel_document_free(tree->doc);
    free_tree(tree);
    return PyErr_Occurred() ? nullptr : PyErr_NoMemory();
  }
  return Py_BuildValue("(NK)", capsule, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(tree->doc)));
}

// stream_next(stream, document, mask, local, uri) -> list of (event, value):
// up to a batch of the events `mask` asks for (1 start, 2 end, 4 start-ns,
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
  PyObject *batch = PyList_New(0);
  if (batch == nullptr) return nullptr;
  while (!tree->finished && PyList_GET_SIZE(batch) < kBatch) {
    const QuorvelPullEvent *event = fns.quorvel_pull_next(tree->pull);
    if (event == nullptr) {
      tree->finished = true;
      if (tree->depth > 0 || !tree->root_seen) {
        int line = 0, column = 0;
        fns.quorvel_pull_position(tree->pull, &line, &column);
        if (!emit_error(tree, batch, tree->root_seen ? "Premature end of data" : "Document is empty", line, column)) {
          Py_DECREF(batch);
          return nullptr;
        }
      }
      break;
    }
    if (!take(tree, event, batch, document, mask, local, uri)) {
      Py_DECREF(batch);
      return nullptr;
    }
  }
  return batch;
}

}  // namespace qv_accel
