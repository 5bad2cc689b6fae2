// Reading a whole file into a NUL-terminated heap buffer.
#include "parser/file_input.h"
#include "quorvel.h"

extern "C" char *quorvel_load_file(const char *path, size_t *len) {
  size_t length = 0;
  char *bytes = path ? qv::read_input_file(path, &length) : nullptr;
  if (len) *len = length;
  return bytes;
}
