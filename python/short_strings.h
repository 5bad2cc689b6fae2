// Short ASCII strings shared between reads: a text or a name that recurs
// (a tag in every start and end event, "Yes" in thousands of elements)
// becomes a str once per table slot instead of once per read.
#pragma once

#include <cstddef>

#include "python/fns.h"

namespace qv_accel {

// A direct-mapped table of strs keyed by their bytes. Only ASCII strings
// of at most kShortStringMax bytes are kept; an entry is used only when
// its characters equal the bytes asked for, and two strings that share a
// slot take turns in it. Zero-filled memory is an empty table.
struct ShortStrings {
  static constexpr size_t kSlots = 512;
  PyObject *slots[kSlots];
};

inline constexpr size_t kShortStringMax = 32;

// The `length` bytes at `bytes` decoded from UTF-8 as a str (new
// reference), invalid bytes handled as `errors` says ("strict" raises).
// Served from the table when one is given and the string is short. Null
// with the error set when decoding fails or memory runs out.
PyObject *short_string(ShortStrings *table, const char *bytes, size_t length, const char *errors);

// Releases the strings the table holds; the table is empty afterwards.
void short_strings_clear(ShortStrings *table);

// A table for the length of one call, on the C stack.
class LocalShortStrings {
 public:
  LocalShortStrings() : table_{} {}
  LocalShortStrings(const LocalShortStrings &) = delete;
  LocalShortStrings &operator=(const LocalShortStrings &) = delete;
  ~LocalShortStrings() { short_strings_clear(&table_); }
  ShortStrings *get() { return &table_; }

 private:
  ShortStrings table_;
};

}  // namespace qv_accel
