// Saving a document's text to a file. The whole text is made first, so a
// serialization that fails leaves the file untouched.
#include <cstdio>

#include "core/memory/alloc.h"
#include "output/serializer_settings.h"

namespace {

QuorvelStatus save(QuorvelDocument *doc, const char *path, const QuorvelSerializeOptions *options,
                   const SerializerSettings *settings) {
  if (!doc || !path) return QUORVEL_ERROR_NULL;
  size_t length = 0;
  char *text = document_serialize_encoded(doc, options, settings, &length);
  if (!text) return QUORVEL_ERROR_MEMORY;
  std::FILE *file = std::fopen(path, "wb");
  if (!file) {
    qv::rt_free(text);
    return QUORVEL_ERROR_IO;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);  // one write of the whole text, no stdio buffer
  const size_t written = length ? std::fwrite(text, 1, length, file) : 0;
  const bool closed = std::fclose(file) == 0;
  qv::rt_free(text);
  return written == length && closed ? QUORVEL_OK : QUORVEL_ERROR_IO;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelStatus quorvel_document_save_file(QuorvelDocument *doc, const char *path,
                                                     const QuorvelSerializeOptions *options) {
  return save(doc, path, options, nullptr);
}

QUORVEL_API QuorvelStatus quorvel_document_save_html(QuorvelDocument *doc, const char *path,
                                                     const QuorvelSerializeOptions *options) {
  SerializerSettings settings{};
  settings.method = kSerializeHtml;
  return save(doc, path, options, &settings);
}

}  // extern "C"
