// Plain entity decoding: predefined entities and character references.
#include "core/text/entity_decode.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/text/char_reference.h"
#include "core/text/decode_buffers.h"
#include "core/text/predefined_entities.h"
#include "quorvel.h"

namespace {

bool ends_unknown_reference(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '<';
}

}  // namespace

size_t decode_entity(const char *source, char *destination, size_t destination_size) {
  if (!source || !destination || destination_size == 0) return 0;
  const bool strict = quorvel_get_strict_mode() != 0;
  const size_t room = destination_size - 1;  // one byte stays for the NUL
  size_t written = 0;
  const char *p = source;
  while (*p != '\0' && written < room) {
    if (*p != '&') {
      size_t run = std::strcspn(p, "&");
      if (run > room - written) run = room - written;
      std::memcpy(destination + written, p, run);
      written += run;
      p += run;
      continue;
    }
    if (p[1] == '#') {
      qv::CharReference reference;
      if (!qv::read_char_reference(p, strict, &reference)) return 0;
      // A code point out of range, or one that does not fit, writes nothing.
      if (reference.length <= room - written) {
        std::memcpy(destination + written, reference.bytes, reference.length);
        written += reference.length;
      }
      p += reference.consumed;
      continue;
    }
    if (const qv::PredefinedEntity *entity = qv::predefined_entity_at(p + 1)) {
      destination[written++] = entity->replacement[0];
      p += entity->name.size() + 2;
      continue;
    }
    if (strict) return 0;
    // An unknown reference stays as written: the '&' and what follows it up
    // to whitespace, '<' or the end, or through a ';'.
    destination[written++] = *p++;
    while (!ends_unknown_reference(*p) && written < room) {
      char c = *p++;
      destination[written++] = c;
      if (c == ';') break;
    }
  }
  destination[written] = '\0';
  return written;
}

char *decode_entities_view_checked(const QuorvelStringView *view, QuorvelPool *pool, bool *out_of_memory) {
  char *result = nullptr;
  char *source = nullptr;
  if (qv::decode_view_is_empty(view)) {
    result = qv::decode_result_empty(pool);
  } else if ((source = qv::decode_view_copy(view))) {
    // The decoded text is never longer than its source.
    const size_t size = static_cast<size_t>(view->length) + 1;
    result = qv::decode_result_alloc(pool, size);
    if (result && decode_entity(source, result, size) == 0) {
      qv::decode_result_discard(pool, result);
      qv::rt_free(source);
      return nullptr;  // the text's fault, not memory's
    }
    qv::rt_free(source);
  }
  if (!result && out_of_memory) *out_of_memory = true;
  return result;
}

char *quorvel_decode_entities_view(const QuorvelStringView *view, QuorvelPool *pool) {
  return decode_entities_view_checked(view, pool, nullptr);
}
