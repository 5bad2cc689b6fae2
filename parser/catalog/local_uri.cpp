// URIs that name local files.
#include <unistd.h>

#include <cstring>

#include "core/memory/alloc.h"
#include "parser/catalog/local_uri.h"
#include "parser/dtd/xinclude.h"
#include "quorvel.h"

namespace qv {

namespace {

constexpr const char kHexDigits[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte a URI holds only percent-escaped.
bool needs_escape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || std::strchr("%\"<>\\^`{|}", c) != nullptr;
}

// The length of `text` once escaped, or the escaped text written to `out`
// when it is not NULL.
size_t escape_into(const char *text, char *out) {
  // Callers run this twice, first with NULL to size the buffer and then to fill it. No NUL is
  // written. "a b" gives "a%20b", length 5.
  size_t length = 0;
  for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    if (!needs_escape(*p)) {
      if (out) out[length] = static_cast<char>(*p);
      ++length;
      continue;
    }
    if (out) {
      out[length] = '%';
      out[length + 1] = kHexDigits[*p >> 4];
      out[length + 2] = kHexDigits[*p & 0x0F];
    }
    length += 3;
  }
  return length;
}

// Drops the "." segments of an absolute path and each ".." with the
// segment before it, in place (RFC 3986 §5.2.4).
void remove_dot_segments(char *path) {
  // `path` must start with '/'. The kept text never gets ahead of the reading position, so one
  // buffer is enough: "/a/../b" becomes "/b".
  char *out = path;
  const char *p = path;
  while (*p != '\0') {
    // p is at a '/', out ends after the kept segments.
    const char *segment = p + 1;
    const char *end = std::strchr(segment, '/');
    if (end == nullptr) end = segment + std::strlen(segment);
    const size_t length = static_cast<size_t>(end - segment);
    if (length == 1 && segment[0] == '.') {
      if (*end == '\0') *out++ = '/';
    } else if (length == 2 && segment[0] == '.' && segment[1] == '.') {
      // Stops on the '/' of the dropped segment, which the next one overwrites; at the root there
      // is nothing to drop and `out` stays at the start.
      while (out > path && *--out != '/') {
      }
      // A final dot segment names a directory, so its slash stays: "/a/b/.." becomes "/a/".
      if (*end == '\0') *out++ = '/';
    } else {
      // The ranges can overlap once a segment has been dropped; the extra byte is the leading '/'.
      std::memmove(out, p, length + 1);
      out += length + 1;
    }
    p = end;
  }
  if (out == path) *out++ = '/';
  *out = '\0';
}

}  // namespace

const char *local_path_of_uri(const char *uri) {
  if (std::strncmp(uri, "file://", 7) == 0) return uri + 7;
  if (std::strncmp(uri, "file:", 5) == 0) return uri + 5;
  return uri;
}

char *local_file_path(const char *uri) {
  if (uri == nullptr) return nullptr;
  const bool file_uri = std::strncmp(uri, "file:", 5) == 0;
  char *path = rt_strdup(local_path_of_uri(uri));
  // A plain path is not decoded, so a '%' in a file name stays as it is.
  if (path == nullptr || !file_uri) return path;
  char *out = path;
  for (const char *p = path; *p != '\0'; ++p) {
    // p[2] is read only after p[1] proved to be a hex digit, so a '%' at the end never reads past
    // the NUL. An incomplete escape is copied literally.
    const int high = p[0] == '%' ? hex_value(p[1]) : -1;
    const int low = high >= 0 ? hex_value(p[2]) : -1;
    if (low >= 0) {
      *out++ = static_cast<char>(high * 16 + low);
      p += 2;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
  return path;
}

char *load_local_file(const char *uri, size_t *length) {
  // Set first so that the length is 0 when no path can be made.
  if (length) *length = 0;
  char *path = local_file_path(uri);
  if (path == nullptr) return nullptr;
  char *bytes = quorvel_load_file(path, length);
  rt_free(path);
  return bytes;
}

bool is_local_uri(const char *uri) {
  return uri != nullptr && (!xinclude_has_scheme(uri) || std::strncmp(uri, "file:", 5) == 0);
}

char *absolute_file_uri(const char *location) {
  if (location == nullptr) return nullptr;
  if (xinclude_has_scheme(location)) return rt_strdup(location);
  char directory[4096] = "";
  // An absolute location needs no working directory, so `directory` stays empty and no '/' is
  // added below.
  if (location[0] != '/' && getcwd(directory, sizeof directory) == nullptr) directory[0] = '\0';
  const size_t directory_length = std::strlen(directory);
  const size_t location_length = std::strlen(location);
  auto *path = static_cast<char *>(rt_alloc(directory_length + 1 + location_length + 1));
  if (path == nullptr) return nullptr;
  std::memcpy(path, directory, directory_length);
  size_t at = directory_length;
  if (location[0] != '/') path[at++] = '/';
  std::memcpy(path + at, location, location_length + 1);
  remove_dot_segments(path);
  auto *uri = static_cast<char *>(rt_alloc(7 + escape_into(path, nullptr) + 1));
  if (uri != nullptr) {
    std::memcpy(uri, "file://", 7);
    uri[7 + escape_into(path, uri + 7)] = '\0';
  }
  rt_free(path);
  return uri;
}

}  // namespace qv
