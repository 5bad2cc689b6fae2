#include "python/short_strings.h"

#include <cstdint>
#include <cstring>

namespace qv_accel {
namespace {

// The length mixed with the first, middle and last two bytes: strings
// kept here are at most kShortStringMax bytes, and a hash over every byte
// cost more than the rest of a text read.
size_t slot_of(const char *bytes, size_t length) {
  auto byte = [bytes](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])); };
  uint32_t key = static_cast<uint32_t>(length) * 0x9E3779B1u;
  if (length != 0) {
    size_t last = length - 1;
    key ^= byte(0) | byte(last / 2) << 8 | byte(last > 0 ? last - 1 : 0) << 16 | byte(last) << 24;
  }
  key *= 0xC2B2AE3Du;
  return static_cast<size_t>(key ^ (key >> 15)) & (ShortStrings::kSlots - 1);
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
