// Attribute access of Element wrappers. Everything here only reads the
// element; the library decodes entity references on the first read of a
// value.
#include "python/element_attributes.h"

#include <cstring>

#include "python/module_functions.h"
#include "python/name_cache.h"

namespace qv_accel {
namespace {

constexpr const char *kReadOnly = "'attrib' is read-only";

ElementObject *as_element(PyObject *self) { return reinterpret_cast<ElementObject *>(self); }

// Where a call on a wrapper stands before it reads the element.
enum class Standing { Failed, Inert, Live };

Standing standing_of(ElementObject *element) {
  if (is_poisoned(element)) {
    raise_module_error(kClosedDocument);
    return Standing::Failed;
  }
  return is_inert(element) ? Standing::Inert : Standing::Live;
}

// The attribute's name in Clark notation ("{uri}local") when a prefix puts
// it in a namespace, else as written; from the registry's name cache.
PyObject *attribute_name(ElementRegistry *registry, QuorvelAttribute *attribute) {
  const char *written = fns.quorvel_attribute_get_name(attribute);
  const char *colon = written != nullptr ? std::strchr(written, ':') : nullptr;
  const char *uri = colon != nullptr ? fns.quorvel_attribute_namespace_uri(attribute) : nullptr;
  if (uri != nullptr && uri[0] != '\0') return cached_name(registry, uri, colon + 1);
  return cached_name(registry, nullptr, written);
}

// Calls `visit(name, value)` with the decoded name and value of every
// attribute in chain order; false with the error set when decoding,
// allocation or the visitor fails.
template <typename Visit>
bool walk_attributes(ElementObject *wrapper, Visit visit) {
  QuorvelElement *element = element_of(wrapper);
  for (QuorvelAttribute *attribute = fns.quorvel_element_first_attribute(element); attribute != nullptr;
       attribute = fns.quorvel_attribute_next(attribute)) {
    PyObject *name = attribute_name(wrapper->registry, attribute);
    if (name == nullptr) return false;
    PyObject *value = decode_strict(fns.quorvel_attribute_get_value(element, attribute));
    if (value == nullptr) {
      Py_DECREF(name);
      return false;
    }
    bool kept = visit(name, value);
    Py_DECREF(name);
    Py_DECREF(value);
    if (!kept) return false;
  }
  return true;
}

// ---- ReadOnlyDict ----

int refuse_mapping_assignment(PyObject *, PyObject *, PyObject *) {
  PyErr_SetString(PyExc_TypeError, kReadOnly);
  return -1;
}

int refuse_sequence_assignment(PyObject *, Py_ssize_t, PyObject *) {
  PyErr_SetString(PyExc_TypeError, kReadOnly);
  return -1;
}

PyType_Slot rodict_slots[] = {
    {Py_mp_ass_subscript, reinterpret_cast<void *>(refuse_mapping_assignment)},
    {Py_sq_ass_item, reinterpret_cast<void *>(refuse_sequence_assignment)},
    {0, nullptr},
};

PyType_Spec rodict_spec = {
    "quorvel._quorvelaccel.ReadOnlyDict",
    0,  // the layout of dict
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    rodict_slots,
};

// ---- lookups ----

// The value of the attribute `name` (UTF-8, `length` bytes), or null when
// it is missing. A name in Clark notation is looked up by namespace URI
// and local name when the namespace lookup is bound. Null with the error
// set only when memory runs out (*failed is then true).
const char *lookup(QuorvelElement *element, const char *name, Py_ssize_t length, bool *failed) {
  *failed = false;
  // No attribute name holds a NUL: such a name is missing.
  if (std::memchr(name, '\0', static_cast<size_t>(length)) != nullptr) return nullptr;
  if (length == 0 || name[0] != '{' || fns.quorvel_element_attribute_ns == nullptr) {
    return fns.quorvel_element_attribute(element, name);
  }
  const char *close = static_cast<const char *>(std::memchr(name + 1, '}', static_cast<size_t>(length - 1)));
  if (close == nullptr) return nullptr;
  // The URI needs its own terminator: copy it, braces excluded.
  size_t uri_length = static_cast<size_t>(close - (name + 1));
  char *uri = static_cast<char *>(PyMem_Malloc(uri_length + 1));
  if (uri == nullptr) {
    PyErr_NoMemory();
    *failed = true;
    return nullptr;
  }
  std::memcpy(uri, name + 1, uri_length);
  uri[uri_length] = '\0';
  const char *value = fns.quorvel_element_attribute_ns(element, uri, close + 1);
  PyMem_Free(uri);
  return value;
}

}  // namespace

PyObject *element_get(PyObject *self, PyObject *args) {
  PyObject *name = nullptr;
  PyObject *fallback = Py_None;
  if (!PyArg_ParseTuple(args, "U|O", &name, &fallback)) return nullptr;
  ElementObject *element = as_element(self);
  Standing standing = standing_of(element);
  if (standing == Standing::Failed) return nullptr;
  if (standing == Standing::Inert) Py_RETURN_NONE;
  Py_ssize_t length = 0;
  const char *bytes = PyUnicode_AsUTF8AndSize(name, &length);
  if (bytes == nullptr) return nullptr;
  bool failed = false;
  const char *value = lookup(element_of(element), bytes, length, &failed);
  if (failed) return nullptr;
  if (value == nullptr) return Py_NewRef(fallback);
  return decode_strict(value);
}

namespace {

// The plain name a typed getter reads: Live with *bytes set, Inert, or
// Failed with the error set (a poisoned wrapper, a name that does not
// encode, a name in Clark notation). A name with a NUL inside reads as
// missing: *bytes is then null.
Standing typed_name(PyObject *self, PyObject *name, const char **bytes) {
  ElementObject *element = as_element(self);
  Standing standing = standing_of(element);
  if (standing != Standing::Live) return standing;
  Py_ssize_t length = 0;
  *bytes = PyUnicode_AsUTF8AndSize(name, &length);
  if (*bytes == nullptr) return Standing::Failed;
  if (length > 0 && (*bytes)[0] == '{') {
    PyErr_SetString(PyExc_ValueError, "typed attribute getters take a plain name");
    return Standing::Failed;
  }
  if (std::strlen(*bytes) != static_cast<size_t>(length)) *bytes = nullptr;
  return Standing::Live;
}

}  // namespace

PyObject *element_get_int(PyObject *self, PyObject *args) {
  PyObject *name = nullptr;
  long fallback = 0;
  if (!PyArg_ParseTuple(args, "U|l", &name, &fallback)) return nullptr;
  const char *bytes = nullptr;
  Standing standing = typed_name(self, name, &bytes);
  if (standing == Standing::Failed) return nullptr;
  if (standing == Standing::Inert) return PyLong_FromLong(fallback);
  // The library reads 32-bit integers: the default goes as its low 32 bits.
  int narrow = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(fallback)));
  int value = bytes != nullptr ? fns.quorvel_element_attribute_int(element_of(as_element(self)), bytes, narrow) : narrow;
  return PyLong_FromLong(value);
}

PyObject *element_get_float(PyObject *self, PyObject *args) {
  PyObject *name = nullptr;
  double fallback = 0.0;
  if (!PyArg_ParseTuple(args, "U|d", &name, &fallback)) return nullptr;
  const char *bytes = nullptr;
  Standing standing = typed_name(self, name, &bytes);
  if (standing == Standing::Failed) return nullptr;
  if (standing == Standing::Inert || bytes == nullptr) return PyFloat_FromDouble(fallback);
  return PyFloat_FromDouble(fns.quorvel_element_attribute_double(element_of(as_element(self)), bytes, fallback));
}

PyObject *element_get_bool(PyObject *self, PyObject *args) {
  PyObject *name = nullptr;
  int fallback = 0;
  if (!PyArg_ParseTuple(args, "U|p", &name, &fallback)) return nullptr;
  const char *bytes = nullptr;
  Standing standing = typed_name(self, name, &bytes);
  if (standing == Standing::Failed) return nullptr;
  if (standing == Standing::Inert || bytes == nullptr) return PyBool_FromLong(fallback);
  return PyBool_FromLong(fns.quorvel_element_attribute_bool(element_of(as_element(self)), bytes, fallback));
}

namespace {

// keys(), values() and items(): a new list in chain order.
enum class ListMode { Keys, Values, Items };

// The entry of one attribute: its name, its value or the pair of both.
template <ListMode Mode>
PyObject *list_entry(PyObject *name, PyObject *value) {
  if constexpr (Mode == ListMode::Keys) return Py_NewRef(name);
  if constexpr (Mode == ListMode::Values) return Py_NewRef(value);
  if constexpr (Mode == ListMode::Items) {
    PyObject *pair = PyTuple_Pack(2, name, value);
    // Two strs can never be part of a cycle: the collector need not
    // visit the pair (it would untrack it itself at its next pass).
    if (pair != nullptr) PyObject_GC_UnTrack(pair);
    return pair;
  }
}

// The list is made at the attribute count the library gives and filled in
// place; should the walk meet another number of attributes than counted,
// the list is cut or extended to what it met.
template <ListMode Mode>
PyObject *attr_list_method(PyObject *self, PyObject *) {
  ElementObject *element = as_element(self);
  Standing standing = standing_of(element);
  if (standing == Standing::Failed) return nullptr;
  if (standing == Standing::Inert) return PyList_New(0);
  Py_ssize_t counted = static_cast<Py_ssize_t>(fns.quorvel_element_attribute_count(element_of(element)));
  PyObject *list = PyList_New(counted);
  if (list == nullptr || counted == 0) return unwatched_list(list);
  Py_ssize_t filled = 0;
  bool done = walk_attributes(element, [list, counted, &filled](PyObject *name, PyObject *value) {
    PyObject *entry = list_entry<Mode>(name, value);
    if (entry == nullptr) return false;
    if (filled < counted) {
      PyList_SET_ITEM(list, filled++, entry);
      return true;
    }
    bool kept = PyList_Append(list, entry) == 0;
    Py_DECREF(entry);
    return kept;
  });
  if (done && filled < counted) done = PyList_SetSlice(list, filled, counted, nullptr) == 0;
  if (!done) {
    // Slots not filled yet hold null, which the list's release skips.
    Py_CLEAR(list);
  }
  return unwatched_list(list);
}

}  // namespace

PyObject *unwatched_list(PyObject *list) {
  if (list != nullptr && PyObject_GC_IsTracked(list)) PyObject_GC_UnTrack(list);
  return list;
}

PyObject *element_keys(PyObject *self, PyObject *unused) { return attr_list_method<ListMode::Keys>(self, unused); }
PyObject *element_values(PyObject *self, PyObject *unused) { return attr_list_method<ListMode::Values>(self, unused); }
PyObject *element_items(PyObject *self, PyObject *unused) { return attr_list_method<ListMode::Items>(self, unused); }

PyObject *element_attrib(PyObject *self, void *) {
  ElementObject *element = as_element(self);
  Standing standing = standing_of(element);
  if (standing == Standing::Failed) return nullptr;
  if (standing == Standing::Inert) Py_RETURN_NONE;
  if (element->attrib_cache != nullptr) return Py_NewRef(element->attrib_cache);
  PyObject *dict = PyObject_CallNoArgs(reinterpret_cast<PyObject *>(state.readonly_dict_type));
  if (dict == nullptr) return nullptr;
  // The dictionary's own insertion, which the refusing slots do not see.
  bool filled = walk_attributes(element,
                                [dict](PyObject *name, PyObject *value) { return PyDict_SetItem(dict, name, value) == 0; });
  if (!filled) {
    Py_DECREF(dict);
    return nullptr;
  }
  element->attrib_cache = Py_NewRef(dict);
  return dict;
}

PyTypeObject *make_readonly_dict_type() {
  return reinterpret_cast<PyTypeObject *>(
      PyType_FromSpecWithBases(&rodict_spec, reinterpret_cast<PyObject *>(&PyDict_Type)));
}

}  // namespace qv_accel
