// Reading a whole file into a NUL-terminated heap buffer.
#include <cstdio>

#include "core/alloc.h"
#include "quorvel.h"

namespace {

struct FileCloser {
  std::FILE *file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

extern "C" char *quorvel_load_file(const char *path, size_t *len) {
  if (len) *len = 0;
  if (!path) return nullptr;
  FileCloser f{std::fopen(path, "rb")};
  if (!f.file) return nullptr;
  if (std::fseek(f.file, 0, SEEK_END) != 0) return nullptr;
  long size = std::ftell(f.file);
  if (size < 0 || std::fseek(f.file, 0, SEEK_SET) != 0) return nullptr;
  auto *buffer = static_cast<char *>(qv::rt_alloc(static_cast<size_t>(size) + 1));
  if (!buffer) return nullptr;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f.file);
  if (got != static_cast<size_t>(size) && std::ferror(f.file)) {
    qv::rt_free(buffer);
    return nullptr;
  }
  buffer[got] = '\0';
  if (len) *len = got;
  return buffer;
}
