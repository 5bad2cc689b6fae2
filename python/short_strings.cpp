#include "python/short_strings.h"

#include <cstdint>
#include <cstring>

namespace qv_accel {
namespace {

// FNV-1a over the bytes, folded to a slot.
size_t slot_of(const char *bytes, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return static_cast<size_t>(hash ^ (hash >> 16)) & (ShortStrings::kSlots - 1);
}

// Only ASCII strs are kept, whose one-byte characters are their UTF-8
// bytes: equal characters mean an equal string.
bool holds(PyObject *entry, const char *bytes, size_t length) {
  return entry != nullptr && static_cast<size_t>(PyUnicode_GET_LENGTH(entry)) == length &&
         std::memcmp(PyUnicode_DATA(entry), bytes, length) == 0;
}

}  // namespace

PyObject *short_string(ShortStrings *table, const char *bytes, size_t length, const char *errors) {
  if (table == nullptr || length > kShortStringMax) {
    return PyUnicode_DecodeUTF8(bytes, static_cast<Py_ssize_t>(length), errors);
  }
  PyObject *&entry = table->slots[slot_of(bytes, length)];
  if (holds(entry, bytes, length)) return Py_NewRef(entry);
  PyObject *text = PyUnicode_DecodeUTF8(bytes, static_cast<Py_ssize_t>(length), errors);
  if (text != nullptr && PyUnicode_IS_ASCII(text)) Py_XSETREF(entry, Py_NewRef(text));
  return text;
}

void short_strings_clear(ShortStrings *table) {
  for (PyObject *&entry : table->slots) Py_CLEAR(entry);
}

}  // namespace qv_accel
