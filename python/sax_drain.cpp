// sax_drain: replays the event table of a library SAX recorder into the
// methods of a Python handler object, in one call per recorded feed.
#include <cstddef>
#include <cstring>

#include "python/element.h"
#include "python/fns.h"
#include "python/module_functions.h"
#include "python/short_strings.h"

// The table is shared with the library: the module reads each record
// through the public struct, whose layout is fixed at 40 bytes.
static_assert(sizeof(QuorvelSaxRecord) == 40, "a record is 40 bytes");
static_assert(offsetof(QuorvelSaxRecord, kind) == 0);
static_assert(offsetof(QuorvelSaxRecord, reserved) == 1);
static_assert(offsetof(QuorvelSaxRecord, name_offset) == 8);
static_assert(offsetof(QuorvelSaxRecord, name_length) == 12);
static_assert(offsetof(QuorvelSaxRecord, value_offset) == 16);
static_assert(offsetof(QuorvelSaxRecord, value_length) == 20);
static_assert(offsetof(QuorvelSaxRecord, attr_offset) == 24);
static_assert(offsetof(QuorvelSaxRecord, attr_count) == 28);
static_assert(offsetof(QuorvelSaxRecord, line) == 32);
static_assert(offsetof(QuorvelSaxRecord, column) == 36);

namespace qv_accel {
namespace {

// Handler method names by record kind; a kind's method is called with the
// arguments its record carries.
constexpr int kKindCount = 11;
constexpr const char *kMethodNames[kKindCount] = {
    "start_document", "end_document", "start_element",          "end_element",
    "characters",     "comment",      "cdata",                  "processing_instruction",
    "start_prefix_mapping", "end_prefix_mapping", "error",
};
enum Kind : uint8_t {
  kStartElement = 2,
  kProcessingInstruction = 7,
  kStartPrefixMapping = 8,
  kError = 10,
};

// Kinds whose method is called even when it is None (the call then fails
// with the interpreter's TypeError); a None method skips the others.
constexpr bool called_when_none(uint8_t kind) {
  return kind == kStartElement || kind == kProcessingInstruction || kind == kStartPrefixMapping || kind == kError;
}

struct Arena {
  const char *bytes;
  size_t length;
  ShortStrings *names;  // the drain's shared strings: tags, attribute names, short texts
};

// Decodes (offset, length) of the arena with invalid bytes as U+FFFD. A
// range that runs past the arena's end is cut there.
PyObject *decode(const Arena &arena, uint32_t offset, uint32_t length) {
  size_t start = offset < arena.length ? offset : arena.length;
  size_t size = length < arena.length - start ? length : arena.length - start;
  return short_string(arena.names, arena.bytes + start, size, "replace");
}

// The NUL-terminated string at *position, which moves past its NUL; false
// when no NUL ends it inside the arena.
bool next_string(const Arena &arena, size_t *position, const char **start, size_t *length) {
  if (*position >= arena.length) return false;
  const void *nul = std::memchr(arena.bytes + *position, '\0', arena.length - *position);
  if (nul == nullptr) return false;
  *start = arena.bytes + *position;
  *length = static_cast<size_t>(static_cast<const char *>(nul) - *start);
  *position += *length + 1;
  return true;
}

// The attribute dict of a start tag: name and value pairs from the record's
// attribute offset. A pair that the arena's end cuts off ends the block.
PyObject *attribute_dict(const Arena &arena, const QuorvelSaxRecord &record) {
  PyObject *dict = PyDict_New();
  if (dict == nullptr) return nullptr;
  size_t position = record.attr_offset;
  const uint32_t count = static_cast<uint32_t>(record.attr_count);
  for (uint32_t i = 0; i < count; ++i) {
    const char *name = nullptr;
    const char *value = nullptr;
    size_t name_length = 0;
    size_t value_length = 0;
    if (!next_string(arena, &position, &name, &name_length) ||
        !next_string(arena, &position, &value, &value_length)) {
      break;
    }
    PyObject *key = short_string(arena.names, name, name_length, "replace");
    PyObject *item = key ? PyUnicode_DecodeUTF8(value, static_cast<Py_ssize_t>(value_length), "replace") : nullptr;
    const bool stored = item != nullptr && PyDict_SetItem(dict, key, item) == 0;
    Py_XDECREF(key);
    Py_XDECREF(item);
    if (!stored) {
      Py_DECREF(dict);
      return nullptr;
    }
  }
  return dict;
}

// The positional arguments of a record's handler call, at most three,
// after a free slot: a bound method's call puts its object there instead
// of copying the arguments.
struct Arguments {
  PyObject *items[4] = {nullptr, nullptr, nullptr, nullptr};
  size_t count = 0;
  ~Arguments() {
    for (PyObject *item : items) Py_XDECREF(item);
  }
  bool add(PyObject *item) {
    if (item == nullptr) return false;
    items[1 + count++] = item;
    return true;
  }
  PyObject *const *arguments() const { return items + 1; }
};

bool record_arguments(const Arena &arena, const QuorvelSaxRecord &record, Arguments *arguments) {
  const uint32_t name_length = static_cast<uint32_t>(record.name_length);
  const uint32_t value_length = static_cast<uint32_t>(record.value_length);
  switch (record.kind) {
    case 2: {
      PyObject *attributes = attribute_dict(arena, record);
      if (attributes == nullptr) return false;
      PyObject *name = decode(arena, record.name_offset, name_length);
      if (name == nullptr) {
        Py_DECREF(attributes);
        return false;
      }
      return arguments->add(name) && arguments->add(attributes);
    }
    case 3:
    case 9:
      return arguments->add(decode(arena, record.name_offset, name_length));
    case 4:
    case 5:
    case 6:
      return arguments->add(decode(arena, record.value_offset, value_length));
    case 7:
    case 8:
      return arguments->add(decode(arena, record.name_offset, name_length)) &&
             arguments->add(decode(arena, record.value_offset, value_length));
    case 10:
      return arguments->add(decode(arena, record.value_offset, value_length)) &&
             arguments->add(PyLong_FromUnsignedLong(static_cast<uint32_t>(record.line))) &&
             arguments->add(PyLong_FromUnsignedLong(static_cast<uint32_t>(record.column)));
    default:
      return true;  // the document's start and end carry nothing
  }
}

// The handler's methods, each looked up the first time a record needs it
// and kept (None included) for the rest of the drain.
class Methods {
 public:
  explicit Methods(PyObject *handler) : handler_(handler) {}
  ~Methods() {
    for (PyObject *method : methods_) Py_XDECREF(method);
  }
  Methods(const Methods &) = delete;
  Methods &operator=(const Methods &) = delete;

  PyObject *get(uint8_t kind) {
    if (methods_[kind] == nullptr) methods_[kind] = PyObject_GetAttrString(handler_, kMethodNames[kind]);
    return methods_[kind];
  }

 private:
  PyObject *handler_;
  PyObject *methods_[kKindCount] = {};
};

// Delivers one record; false with the error set when the drain must end.
bool replay(const Arena &arena, const QuorvelSaxRecord &record, Methods *methods) {
  Arguments arguments;
  if (!record_arguments(arena, record, &arguments)) return false;
  PyObject *method = methods->get(record.kind);
  if (method == nullptr) return false;
  if (method == Py_None && !called_when_none(record.kind)) return true;
  PyObject *result =
      PyObject_Vectorcall(method, arguments.arguments(), arguments.count | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
  if (result == nullptr) return false;
  Py_DECREF(result);
  return true;
}

}  // namespace

PyObject *accel_sax_drain(PyObject *, PyObject *args) {
  unsigned long long address = 0;
  PyObject *handler = nullptr;
  if (!PyArg_ParseTuple(args, "KO", &address, &handler)) return nullptr;
  if (raise_if_poison(address)) return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  auto *recorder = reinterpret_cast<QuorvelSaxRecorder *>(static_cast<uintptr_t>(address));
  size_t count = 0;
  const QuorvelSaxRecord *records = fns.quorvel_sax_recorder_records(recorder, &count);
  if (records == nullptr || count == 0) Py_RETURN_NONE;
  LocalShortStrings names;
  Arena arena{nullptr, 0, names.get()};
  arena.bytes = fns.quorvel_sax_recorder_arena(recorder, &arena.length);
  if (arena.bytes == nullptr) Py_RETURN_NONE;
  Methods methods(handler);
  for (size_t i = 0; i < count; ++i) {
    if (records[i].kind >= kKindCount) continue;
    if (!replay(arena, records[i], &methods)) return nullptr;
  }
  Py_RETURN_NONE;
}

}  // namespace qv_accel
