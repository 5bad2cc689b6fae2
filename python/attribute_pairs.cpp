// attribute_pairs(): every attribute of an element in one library call,
// as (name, value) pairs or, with namespaces, (name, value, prefix, uri).
#include <cstring>

#include "python/element.h"
#include "python/element_attributes.h"
#include "python/module_functions.h"
#include "python/name_cache.h"

namespace qv_accel {
namespace {

// The four groups of a snapshot: names, values, prefixes, URIs.
constexpr int kGroups = 4;

// Buffers of one snapshot, from the interpreter's allocator, released on
// every way out.
class Snapshot {
 public:
  explicit Snapshot(size_t count) : count_(count) {}
  Snapshot(const Snapshot &) = delete;
  Snapshot &operator=(const Snapshot &) = delete;
  ~Snapshot() {
    for (int group = 0; group < kGroups; ++group) {
      PyMem_Free(text_[group]);
      PyMem_Free(offsets_[group]);
    }
  }

  // Sizes the text buffers to max(total, 1) bytes and, on the first call,
  // allocates the offset arrays; false with MemoryError set.
  bool size_for(int64_t total) {
    capacity_ = total > 0 ? static_cast<size_t>(total) : 1;
    for (int group = 0; group < kGroups; ++group) {
      void *text = PyMem_Realloc(text_[group], capacity_);
      if (text == nullptr) return fail();
      text_[group] = static_cast<char *>(text);
      if (offsets_[group] == nullptr) {
        offsets_[group] = static_cast<int64_t *>(PyMem_Calloc(count_ + 1, sizeof(int64_t)));
        if (offsets_[group] == nullptr) return fail();
      }
    }
    return true;
  }

  // One fill; each buffer declared with the size `total` asked for.
  int64_t fill(QuorvelElement *element, int64_t total) {
    size_t declared = total > 0 ? static_cast<size_t>(total) : 0;
    return fns.quorvel_element_attributes_snapshot(element, text_[0], declared, offsets_[0], text_[1], declared,
                                                   offsets_[1], text_[2], declared, offsets_[2], text_[3], declared,
                                                   offsets_[3]);
  }

  // The string of attribute `index` in `group`: None for an offset of -1,
  // null with the error set for an offset outside the buffer.
  PyObject *string_at(int group, size_t index) const {
    int64_t offset = offsets_[group][index];
    if (offset == -1) Py_RETURN_NONE;
    if (offset < 0 || static_cast<size_t>(offset) >= capacity_) return raise_module_error("attribute snapshot failed");
    const char *start = text_[group] + offset;
    size_t length = strnlen(start, capacity_ - static_cast<size_t>(offset));
    return PyUnicode_DecodeUTF8(start, static_cast<Py_ssize_t>(length), "strict");
  }

 private:
  bool fail() {
    PyErr_NoMemory();
    return false;
  }

  size_t count_;
  size_t capacity_ = 0;
  char *text_[kGroups] = {};
  int64_t *offsets_[kGroups] = {};
};

int64_t size_query(QuorvelElement *element) {
  int64_t total = fns.quorvel_element_attributes_snapshot(element, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                                          0, nullptr, nullptr, 0, nullptr);
  return total == -1 ? 0 : total;
}

// Most fills one snapshot may take: the first and three after a refusal
// that says the attributes grew meanwhile.
constexpr int kFills = 4;

PyObject *pairs_with_namespaces(QuorvelElement *element, size_t count) {
  Snapshot snapshot(count);
  int64_t total = size_query(element);
  if (!snapshot.size_for(total)) return nullptr;
  int64_t answer = snapshot.fill(element, total);
  for (int fills = 1; answer == -1 && fills < kFills; ++fills) {
    total = size_query(element);
    if (!snapshot.size_for(total)) return nullptr;
    answer = snapshot.fill(element, total);
  }
  if (answer != 0) return raise_module_error("attribute snapshot failed");
  PyObject *list = PyList_New(static_cast<Py_ssize_t>(count));
  if (list == nullptr) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    PyObject *parts[kGroups] = {};
    bool made = true;
    for (int group = 0; group < kGroups && made; ++group) {
      parts[group] = snapshot.string_at(group, i);
      made = parts[group] != nullptr;
    }
    PyObject *tuple = made ? PyTuple_Pack(kGroups, parts[0], parts[1], parts[2], parts[3]) : nullptr;
    for (PyObject *part : parts) Py_XDECREF(part);
    if (tuple == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyObject_GC_UnTrack(tuple);  // strs and None only
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), tuple);
  }
  return unwatched_list(list);
}

// Name and value arrays of one element: on the C stack for the usual few
// attributes, from the interpreter's allocator beyond.
class PairArrays {
 public:
  explicit PairArrays(size_t count) {
    if (count <= kOnStack) {
      names_ = names_here_;
      values_ = values_here_;
      return;
    }
    names_ = static_cast<const char **>(PyMem_Calloc(count, sizeof(const char *)));
    values_ = static_cast<const char **>(PyMem_Calloc(count, sizeof(const char *)));
  }
  PairArrays(const PairArrays &) = delete;
  PairArrays &operator=(const PairArrays &) = delete;
  ~PairArrays() {
    if (names_ == names_here_) return;
    PyMem_Free(names_);
    PyMem_Free(values_);
  }
  bool made() const { return names_ != nullptr && values_ != nullptr; }
  const char **names() { return names_; }
  const char **values() { return values_; }

 private:
  static constexpr size_t kOnStack = 16;
  const char *names_here_[kOnStack] = {};
  const char *values_here_[kOnStack] = {};
  const char **names_ = nullptr;
  const char **values_ = nullptr;
};

// The names come from the document's name strings (one str per distinct
// name); each pair of two strs can never be part of a cycle, so the
// collector is spared visiting it.
PyObject *plain_pairs(ElementRegistry *registry, QuorvelElement *element, size_t count) {
  PairArrays arrays(count);
  if (!arrays.made()) return PyErr_NoMemory();
  size_t written = fns.quorvel_element_attribute_pairs(element, arrays.names(), arrays.values(), nullptr, count);
  if (written > count) written = count;
  PyObject *list = PyList_New(static_cast<Py_ssize_t>(written));
  for (size_t i = 0; list != nullptr && i < written; ++i) {
    PyObject *name = cached_name(registry, nullptr, arrays.names()[i]);
    PyObject *value = name != nullptr ? decode_strict(arrays.values()[i]) : nullptr;
    PyObject *pair = value != nullptr ? PyTuple_Pack(2, name, value) : nullptr;
    Py_XDECREF(name);
    Py_XDECREF(value);
    if (pair == nullptr) {
      Py_CLEAR(list);
      break;
    }
    PyObject_GC_UnTrack(pair);
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), pair);
  }
  return unwatched_list(list);
}

}  // namespace

PyObject *accel_attribute_pairs(PyObject *, PyObject *args) {
  PyObject *object = nullptr;
  int with_namespaces = 0;
  if (!PyArg_ParseTuple(args, "Op", &object, &with_namespaces)) return nullptr;
  if (!is_element(object)) {
    PyErr_SetString(PyExc_TypeError, "expected an Element");
    return nullptr;
  }
  auto *wrapper = reinterpret_cast<ElementObject *>(object);
  if (is_poisoned(wrapper)) return raise_module_error(kClosedDocument);
  // Before bind() the library's entry points are unknown.
  if (!state.bound) return raise_module_error(kNotBound);
  QuorvelElement *element = element_of(wrapper);
  size_t count = fns.quorvel_element_attribute_count(element);
  if (count == 0) return unwatched_list(PyList_New(0));
  return with_namespaces ? pairs_with_namespaces(element, count) : plain_pairs(wrapper->registry, element, count);
}

}  // namespace qv_accel
