// Grammar files: reading them whole and finding their directories.
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {

char *rng_slurp_file(const char *path, size_t *length) {
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  char *text = nullptr;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
    text = static_cast<char *>(rt_alloc(static_cast<size_t>(size) + 1));
    if (text != nullptr && std::fread(text, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
      rt_free(text);
      text = nullptr;
    }
  }
  std::fclose(file);
  if (text == nullptr) return nullptr;
  text[size] = '\0';
  *length = static_cast<size_t>(size);
  return text;
}

QuorvelDocument *rng_load_grammar_file(const char *what, const char *href, bool absolute, const char *base,
                                       int depth, char (&path)[1024], RngMessage &message) {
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
  char *text = rng_slurp_file(path, &length);
  if (text == nullptr) {
    message.set("%s %s: cannot open", what, href);
    return nullptr;
  }
  QuorvelDocument *document = quorvel_parse_string(text, length, nullptr);
  rt_free(text);
  if (document == nullptr) message.set("%s %s: not well-formed XML", what, href);
  return document;
}

bool rng_directory_of(const char *path, char *out, size_t size) {
  const char *slash = std::strrchr(path, '/');
  const char *backslash = std::strrchr(path, '\\');
  const char *last = slash > backslash ? slash : backslash;
  if (last == nullptr) return false;
  std::snprintf(out, size, "%.*s", static_cast<int>(last - path), path);
  return true;
}

}  // namespace qv
