// What the native builder and the replay of a document's calls share: the
// library's reading of the input, and the text joined from adjacent text
// and CDATA nodes.
#pragma once

#include <cstring>

#include "python/element.h"
#include "python/short_strings.h"

namespace qv_accel {

// Parses like the package's parse(), positions kept; null when the input
// is not well-formed (the Python parser reports the error).
QuorvelDocument *etree_parse_document(const char *data, Py_ssize_t length);

// True when every character is white space as str.strip() sees it.
inline bool is_blank(PyObject *text) {
  int kind = PyUnicode_KIND(text);
  const void *data = PyUnicode_DATA(text);
  for (Py_ssize_t i = 0; i < PyUnicode_GET_LENGTH(text); ++i)
    if (!Py_UNICODE_ISSPACE(PyUnicode_READ(kind, data, i))) return false;
  return true;
}

// Text being joined from adjacent text and CDATA nodes, in interpreter memory.
class PendingText {
 public:
  PendingText() = default;
  PendingText(const PendingText &) = delete;
  PendingText &operator=(const PendingText &) = delete;
  ~PendingText() { PyMem_Free(data_); }

  bool empty() const { return pieces_ == 0; }
  bool add(const char *text) {
    size_t length = std::strlen(text);
    if (pieces_++ == 0) {
      first_ = text;
      first_length_ = length;
      return true;
    }
    if (pieces_ == 2 && !append(first_, first_length_)) return false;
    return append(text, length);
  }
  // The joined text as a str (new reference) and the pending text emptied;
  // null with the error set.
  PyObject *take(ShortStrings *table) {
    PyObject *text = pieces_ == 1 ? short_string(table, first_, first_length_, "surrogatepass")
                                  : short_string(table, data_, size_, "surrogatepass");
    pieces_ = 0;
    size_ = 0;
    return text;
  }

 private:
  bool append(const char *text, size_t length) {
    if (capacity_ - size_ < length) {
      size_t grown = capacity_ == 0 ? 256 : capacity_;
      while (grown - size_ < length) grown *= 2;
      auto *data = static_cast<char *>(PyMem_Realloc(data_, grown));
      if (data == nullptr) {
        PyErr_NoMemory();
        return false;
      }
      data_ = data;
      capacity_ = grown;
    }
    std::memcpy(data_ + size_, text, length);
    size_ += length;
    return true;
  }

  const char *first_ = nullptr;  // the only piece, while there is one
  size_t first_length_ = 0;
  size_t pieces_ = 0;
  char *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace qv_accel
