// Schema location paths and loading.
#include "schema/xsd/reading/paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "schema/xsd/reading/conditional_inclusion.h"
#include "schema/xsd/model/tree.h"

// `out` must hold kXsdPathSize bytes. snprintf returns the length the full path needs, so a
// cut-off result shows as n of 4096 or more; 4095 bytes is the longest path that fits.
bool xsd_path_join(const char *base, const char *location, char *out) {
  int n = location[0] == '/' ? std::snprintf(out, kXsdPathSize, "%s", location)
                             : std::snprintf(out, kXsdPathSize, "%s/%s", base, location);
  return n >= 0 && static_cast<size_t>(n) < kXsdPathSize;
}

// The kept segments point into `path` until they are written, so `out` must not overlap it. For
// "a/b/../../../c" the first two ".." remove b and a, the third has nothing left to remove and is
// kept, and the result is "../c".
void xsd_path_normalize(const char *path, char *out) {
  struct Segment {
    const char *start;
    size_t length;
  };
  constexpr size_t kMaxSegments = 512;
  Segment kept[kMaxSegments];
  size_t count = 0;
  size_t climbs = 0;  // leading ".." segments kept at the front of a relative path
  bool absolute = path[0] == '/';
  const char *p = path;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char *start = p;
    while (*p && *p != '/') ++p;
    size_t length = static_cast<size_t>(p - start);
    if (length == 1 && start[0] == '.') continue;
    if (length == 2 && start[0] == '.' && start[1] == '.') {
      // Only segments after the leading ".." ones can be removed; without this test "../.." would
      // cancel itself out.
      if (count > climbs) {
        --count;
        continue;
      }
      if (absolute) continue;
      if (count < kMaxSegments) {
        kept[count++] = {start, length};
        ++climbs;
      }
      continue;
    }
    if (count < kMaxSegments) kept[count++] = {start, length};
  }
  size_t at = 0;
  if (absolute) out[at++] = '/';
  for (size_t i = 0; i < count; ++i) {
    size_t need = kept[i].length + (i > 0 ? 1 : 0);
    // One byte is held back for the terminating NUL.
    if (at + need > kXsdPathSize - 1) break;
    if (i > 0) out[at++] = '/';
    std::memcpy(out + at, kept[i].start, kept[i].length);
    at += kept[i].length;
  }
  out[at] = '\0';
  // Only a relative path can end up empty, such as "a/.."; an absolute one has at least its "/".
  // The two bytes are the dot and the NUL.
  if (at == 0) std::memcpy(out, ".", 2);
}

bool xsd_path_directory(const char *path, bool backslash, char *out) {
  const char *slash = std::strrchr(path, '/');
  if (backslash) {
    const char *back = std::strrchr(path, '\\');
    // The later separator wins: with `backslash` set, "a/b\c.xsd" gives "a/b".
    if (back && (!slash || back > slash)) slash = back;
  }
  if (!slash) return false;
  // A slash in first place is kept, so "/a.xsd" gives "/" while "dir/a.xsd" gives "dir".
  size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  if (length >= kXsdPathSize) length = kXsdPathSize - 1;
  std::memcpy(out, path, length);
  out[length] = '\0';
  return true;
}

bool xsd_path_is_file(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

QuorvelDocument *xsd_load_document(const char *path, bool version_11, bool *out_of_memory) {
  struct stat info;
  // Returns without setting *out_of_memory, which lets XsdDocCache remember the file as unreadable
  // instead of reporting a memory failure.
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  size_t length = 0;
  char *text = quorvel_load_file(path, &length);
  if (!text) {
    // The file exists and is a regular file: the read failed for memory
    // unless the file shrank away meanwhile, which reads as empty.
    if (info.st_size > 0) *out_of_memory = true;
    return nullptr;
  }
  int status = 0;
  // An empty file is not parsed; status stays 0, so it counts as unreadable and not as a lack of
  // memory.
  QuorvelDocument *doc = length ? quorvel_parse_string(text, length, &status) : nullptr;
  quorvel_free_string(text);
  if (!doc && status == QUORVEL_ERROR_MEMORY) *out_of_memory = true;
  QuorvelElement *root = quorvel_document_root(doc);
  // The depth is measured before conditional inclusion, so elements that would be excluded count
  // towards the limit too.
  if (doc && (!root || xsd_tree_depth(root) > kXsdMaxNesting)) {
    quorvel_document_free(doc);
    return nullptr;
  }
  // A value of the wrong type leaves its element in place; the include
  // pass reports it.
  char ignored[8];
  xsd_apply_conditional_inclusion(root, version_11, ignored, sizeof ignored);
  return doc;
}
