// Grammar files: reading them whole and finding their directories.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/file_input.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {

// The caller owns the returned text and releases it with rt_free.
char *rng_slurp_file(const char *path, size_t *length, FileInputError *error) {
  return read_input_file(path, length, error);
}

// Leaves the path it built in `path`, from which the caller can derive the base directory for
// nested references. The caller must free the returned document.
QuorvelDocument *rng_load_grammar_file(const char *what, const char *href, bool absolute, const char *base,
                                       int depth, char (&path)[1024], RngMessage &message) {
  // Files that refer to each other in a circle end here, as the caller raises depth for each
  // nested file.
  if (depth >= kRngMaxFileDepth) {
    message.set("%s %s: too deep (cycle?)", what, href);
    return nullptr;
  }
  if (absolute) {
    std::snprintf(path, sizeof path, "%s", href);
  } else {
    std::snprintf(path, sizeof path, "%s/%s", base, href);
  }
  size_t length = 0;
  FileInputError error = FileInputError::kNone;
  char *text = rng_slurp_file(path, &length, &error);
  if (text == nullptr) {
    message.set("%s %s: cannot open: %s", what, href, file_input_reason(error));
    return nullptr;
  }
  QuorvelDocument *document = quorvel_parse_string(text, length, nullptr);
  rt_free(text);
  if (document == nullptr) message.set("%s %s: not well-formed XML", what, href);
  return document;
}

// Cuts at the last separator of either kind: schemas/a.rng gives schemas, and /a.rng gives an
// empty string with true. Without a separator, `out` is left untouched.
bool rng_directory_of(const char *path, char *out, size_t size) {
  const char *slash = std::strrchr(path, '/');
  const char *backslash = std::strrchr(path, '\\');
  const char *last = slash > backslash ? slash : backslash;
  if (last == nullptr) return false;
  std::snprintf(out, size, "%.*s", static_cast<int>(last - path), path);
  return true;
}

}  // namespace qv
