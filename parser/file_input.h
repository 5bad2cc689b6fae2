// Reading input files: every entry point that takes a path opens it here,
// once, and learns from the open descriptor what it is before reading.
#pragma once

#include <cstddef>
#include <cstdio>

namespace qv {

// Why an input file could not be had.
enum class FileInputError {
  kNone,
  kNotFound,      // no such file, or a path component is missing
  kDenied,        // permission denied
  kDirectory,     // the path names a directory
  kNotReadable,   // a device or other kind of file that is not read as text
  kTooLarge,      // larger than a buffer can hold
  kMemory,        // the buffer could not be had
  kRead,          // the system refused to open or read it for another reason
};

// The reason as the messages write it ("is a directory", ...).
const char *file_input_reason(FileInputError error);

// The whole file in a heap buffer (released with rt_free) with a NUL after
// its bytes; *length receives their number. A regular file is read with its
// size as the first guess, a pipe or socket in growing pieces. On failure
// the result is NULL, *length 0, *error (when given) says why, and the
// thread's last-error text names the path and the reason.
char *read_input_file(const char *path, size_t *length, FileInputError *error = nullptr);

// The file opened for reading in pieces, after the same checks; NULL (with
// the same last-error text) when it cannot be read.
std::FILE *open_input_file(const char *path, FileInputError *error = nullptr);

}  // namespace qv
