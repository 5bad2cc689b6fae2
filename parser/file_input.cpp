// Input files: one open, a look at what the descriptor names, then reading.
#include "parser/file_input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"

namespace qv {
namespace {

// First piece of a stream whose size the system does not tell.
constexpr size_t kStreamPiece = 16384;
// Largest buffer asked for: offsets into a parsed text are kept in 32 bits
// in places, and nothing larger could be parsed anyway.
constexpr uint64_t kMaxInputSize = uint64_t{1} << 40;

}  // namespace

const char *file_input_reason(FileInputError error) {
  switch (error) {
    case FileInputError::kNone: return "no error";
    case FileInputError::kNotFound: return "no such file";
    case FileInputError::kDenied: return "permission denied";
    case FileInputError::kDirectory: return "is a directory";
    case FileInputError::kNotReadable: return "not a regular file";
    case FileInputError::kTooLarge: return "file too large";
    case FileInputError::kMemory: return "out of memory";
    case FileInputError::kRead: return "read error";
  }
  return "read error";
}

namespace {

FileInputError from_errno(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR: return FileInputError::kNotFound;
    case EACCES:
    case EPERM: return FileInputError::kDenied;
    case EISDIR: return FileInputError::kDirectory;
    case ENOMEM: return FileInputError::kMemory;
    case EFBIG:
    case EOVERFLOW: return FileInputError::kTooLarge;
    default: return FileInputError::kRead;
  }
}

FileInputError fail(const char *path, FileInputError error, FileInputError *out) {
  set_last_error_message("cannot read '%s': %s", path ? path : "", file_input_reason(error));
  if (out) *out = error;
  return error;
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the path and checks what it names. kNone with the descriptor and
// its status, else the reason.
FileInputError open_checked(const char *path, Descriptor &d, struct stat &info) {
  if (!path || !*path) return FileInputError::kNotFound;
  do {
    d.fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (d.fd < 0 && errno == EINTR);
  if (d.fd < 0) return from_errno(errno);
  if (::fstat(d.fd, &info) != 0) return from_errno(errno);
  if (S_ISDIR(info.st_mode)) return FileInputError::kDirectory;
  // Pipes and sockets end; devices may not (a block device or /dev/zero
  // would be read until memory runs out).
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode))
    return FileInputError::kNotReadable;
  if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) >= kMaxInputSize) return FileInputError::kTooLarge;
  return FileInputError::kNone;
}

// Reads to the end into a buffer grown as needed. `guess` is the expected
// size (0 when unknown); a file that grows or shrinks meanwhile is read as
// it is found.
FileInputError read_all(int fd, size_t guess, char **out, size_t *length) {
  size_t capacity = (guess ? guess : kStreamPiece) + 1;
  auto *buffer = static_cast<char *>(rt_alloc(capacity));
  if (!buffer) return FileInputError::kMemory;
  size_t used = 0;
  for (;;) {
    if (used + 1 == capacity) {
      // Full: a one-byte read tells the end (the usual case for a regular
      // file read to its size) from more bytes to come, before the buffer
      // is grown.
      char probe = 0;
      ssize_t got = ::read(fd, &probe, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) break;
      FileInputError error = got < 0 ? from_errno(errno) : FileInputError::kNone;
      if (error == FileInputError::kNone && capacity >= kMaxInputSize) error = FileInputError::kTooLarge;
      auto *bigger = error == FileInputError::kNone ? static_cast<char *>(rt_realloc(buffer, capacity * 2)) : nullptr;
      if (!bigger) {
        rt_free(buffer);
        return error == FileInputError::kNone ? FileInputError::kMemory : error;
      }
      buffer = bigger;
      capacity *= 2;
      buffer[used++] = probe;
      continue;
    }
    ssize_t got = ::read(fd, buffer + used, capacity - 1 - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      FileInputError error = from_errno(errno);
      rt_free(buffer);
      return error;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  buffer[used] = '\0';
  *out = buffer;
  *length = used;
  return FileInputError::kNone;
}

}  // namespace

char *read_input_file(const char *path, size_t *length, FileInputError *error) {
  *length = 0;
  if (error) *error = FileInputError::kNone;
  Descriptor d;
  struct stat info {};
  FileInputError e = open_checked(path, d, info);
  if (e != FileInputError::kNone) {
    fail(path, e, error);
    return nullptr;
  }
  size_t guess = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
  char *bytes = nullptr;
  e = read_all(d.fd, guess, &bytes, length);
  if (e != FileInputError::kNone) {
    fail(path, e, error);
    return nullptr;
  }
  return bytes;
}

std::FILE *open_input_file(const char *path, FileInputError *error) {
  if (error) *error = FileInputError::kNone;
  Descriptor d;
  struct stat info {};
  FileInputError e = open_checked(path, d, info);
  std::FILE *file = e == FileInputError::kNone ? ::fdopen(d.fd, "rb") : nullptr;
  if (!file) {
    fail(path, e == FileInputError::kNone ? FileInputError::kMemory : e, error);
    return nullptr;
  }
  d.fd = -1;  // the stream owns it now
  return file;
}

}  // namespace qv
