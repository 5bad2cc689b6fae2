// Size query and fill: the text is made, its size reported, and copied
// only into a destination large enough for it and its NUL.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "output/serializer_settings.h"

namespace {

// Copies text and NUL when the destination holds them; the size needed.
size_t deliver(const char *text, size_t text_length, char *dest, size_t size, uint64_t *length) {
  const size_t needed = text_length + 1;
  if (dest && size >= needed) std::memcpy(dest, text, needed);
  if (length) *length = text_length;
  return needed;
}

}  // namespace

extern "C" {

QUORVEL_API size_t quorvel_document_serialize_into(QuorvelDocument *doc, char *dest, size_t size, uint64_t *length,
                                                   const QuorvelSerializeOptions *options) {
  size_t text_length = 0;
  char *text = document_serialize_encoded(doc, options, nullptr, &text_length);
  if (!text) return 0;
  const size_t needed = deliver(text, text_length, dest, size, length);
  if (options) {
    qv::rt_free(text);
    return needed;
  }
  // A call without options keeps its text in the document, with the
  // change stamp it was made under.
  qv::rt_free(doc->serialization_cache.text);
  doc->serialization_cache.text = text;
  doc->serialization_cache.length = text_length;
  doc->serialization_cache.cached_stamp = doc->serialization_cache.stamp;
  return needed;
}

QUORVEL_API size_t quorvel_element_serialize_into(QuorvelElement *element, char *dest, size_t size,
                                                  uint64_t *length, const QuorvelSerializeOptions *options) {
  size_t text_length = 0;
  char *text = element_serialize_with_length(element, options, nullptr, &text_length);
  if (!text) return 0;
  const size_t needed = deliver(text, text_length, dest, size, length);
  qv::rt_free(text);
  return needed;
}

}  // extern "C"
