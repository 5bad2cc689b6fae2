// SubtreeIterator: a document-order cursor over an element's subtree that
// yields the elements passing a name filter. It walks with the library's
// parent links, so it keeps no stack of its own.
#include <cstring>

#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

struct CursorObject {
  PyObject_HEAD
  ElementObject *origin;       // owned or null: every step tests it for poisoning
  uint64_t root;               // the subtree's root element
  uint64_t cursor;             // the next candidate; 0 when the walk is over
  PyObject *document;          // owned or null: the origin's document object
  ElementRegistry *registry;   // borrowed (held through `document`); yielded wrappers join it
  PyObject *local_name_bytes;  // owned or null: UTF-8 of the local-name filter
  PyObject *namespace_bytes;   // owned or null: UTF-8 of the namespace filter
  const char *local_name;      // inside local_name_bytes, or null
  const char *namespace_uri;   // inside namespace_bytes, or null
  int32_t namespace_given;     // 1 when a namespace filter was given
};

QuorvelElement *as_library(uint64_t address) {
  return reinterpret_cast<QuorvelElement *>(static_cast<uintptr_t>(address));
}

uint64_t address_of(QuorvelElement *element) { return reinterpret_cast<uintptr_t>(element); }

bool bytes_match(const char *library_text, PyObject *bytes) {
  return same_name(library_text, PyBytes_AS_STRING(bytes), PyBytes_GET_SIZE(bytes));
}

bool passes_filter(const CursorObject *self, QuorvelElement *candidate) {
  if (self->local_name == nullptr) return true;
  if (!bytes_match(fns.quorvel_element_name(candidate), self->local_name_bytes)) return false;
  const char *uri = fns.quorvel_element_namespace(candidate);
  if (!self->namespace_given) return uri == nullptr;
  return uri != nullptr && bytes_match(uri, self->namespace_bytes);
}

// The element after `candidate` in document order within the subtree, or
// 0 when the walk is over.
uint64_t successor(const CursorObject *self, QuorvelElement *candidate) {
  QuorvelElement *child = fns.quorvel_element_first_child_any(candidate);
  if (child != nullptr) return address_of(child);
  for (QuorvelElement *node = candidate; node != nullptr; node = fns.quorvel_element_parent(node)) {
    if (address_of(node) == self->root) return 0;
    QuorvelElement *sibling = fns.quorvel_element_next_sibling_any(node);
    if (sibling != nullptr) return address_of(sibling);
  }
  return 0;
}

PyObject *cursor_next(PyObject *object) {
  auto *self = reinterpret_cast<CursorObject *>(object);
  if (self->origin != nullptr && is_poisoned(self->origin)) return raise_module_error(kClosedDocument);
  // iterparse rebuilds its document from what is left of it now and then,
  // moving every element: a walk that was under way cannot go on.
  if (self->origin != nullptr && self->origin->raw != self->root && self->cursor != 0)
    return raise_module_error("the document was rebuilt by iterparse during the iteration");
  while (self->cursor != 0) {
    QuorvelElement *candidate = as_library(self->cursor);
    self->cursor = successor(self, candidate);
    if (passes_filter(self, candidate)) return wrap_element(address_of(candidate), self->document, self->registry);
  }
  return nullptr;  // exhausted: the iteration ends without an exception
}

PyObject *cursor_self(PyObject *self) { return Py_NewRef(self); }

void cursor_dealloc(PyObject *object) {
  auto *self = reinterpret_cast<CursorObject *>(object);
  Py_CLEAR(self->origin);
  Py_CLEAR(self->document);
  Py_CLEAR(self->local_name_bytes);
  Py_CLEAR(self->namespace_bytes);
  PyTypeObject *type = Py_TYPE(object);
  type->tp_free(object);
  Py_DECREF(type);
}

PyObject *cursor_repr(PyObject *self) { return PyUnicode_FromFormat("<quorvel.SubtreeIterator object at %p>", self); }

PyType_Slot cursor_slots[] = {
    {Py_tp_iter, reinterpret_cast<void *>(cursor_self)},
    {Py_tp_iternext, reinterpret_cast<void *>(cursor_next)},
    {Py_tp_dealloc, reinterpret_cast<void *>(cursor_dealloc)},
    {Py_tp_repr, reinterpret_cast<void *>(cursor_repr)},
    {Py_tp_doc, const_cast<char *>("Document-order element cursor over a subtree.")},
    {0, nullptr},
};

PyType_Spec cursor_spec = {
    "quorvel._quorvelaccel.SubtreeIterator",
    sizeof(CursorObject),
    0,
    Py_TPFLAGS_DEFAULT,
    cursor_slots,
};

// Encodes a filter argument into *bytes and points *text into it; None
// leaves both null. False with the encoder's error set.
bool encode_filter(PyObject *value, PyObject **bytes, const char **text) {
  if (value == Py_None) return true;
  *bytes = PyUnicode_AsUTF8String(value);
  if (*bytes == nullptr) return false;
  *text = PyBytes_AS_STRING(*bytes);
  return true;
}

}  // namespace

PyObject *accel_subtree_iter(PyObject *, PyObject *args) {
  PyObject *origin = nullptr;
  int include_self = 0;
  PyObject *ns = nullptr;
  PyObject *local = nullptr;
  if (!PyArg_ParseTuple(args, "O!pOO", state.element_type, &origin, &include_self, &ns, &local)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  auto *element = reinterpret_cast<ElementObject *>(origin);
  if (is_poisoned(element)) return raise_module_error(kClosedDocument);
  PyTypeObject *type = state.cursor_type;
  auto *self = reinterpret_cast<CursorObject *>(type->tp_alloc(type, 0));
  if (self == nullptr) return nullptr;
  self->origin = reinterpret_cast<ElementObject *>(Py_NewRef(origin));
  self->root = element->raw;
  if (self->root != 0) {
    self->cursor = include_self ? self->root : address_of(fns.quorvel_element_first_child_any(as_library(self->root)));
  }
  self->document = Py_NewRef(element->document != nullptr ? element->document : Py_None);
  self->registry = registry_of(self->document);
  self->namespace_given = ns != Py_None ? 1 : 0;
  if (!encode_filter(local, &self->local_name_bytes, &self->local_name) ||
      !encode_filter(ns, &self->namespace_bytes, &self->namespace_uri)) {
    Py_DECREF(self);
    return nullptr;
  }
  return reinterpret_cast<PyObject *>(self);
}

PyTypeObject *make_cursor_type() { return reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&cursor_spec)); }

}  // namespace qv_accel
