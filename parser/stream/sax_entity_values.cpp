// References to entities the document declares, as the streaming readers
// meet them: found in a run of text, and replaced in attribute values.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/text/entity_decode.h"
#include "core/text/predefined_entities.h"
#include "parser/chartype.h"
#include "parser/entity_decode.h"
#include "parser/stream/sax_parser.h"
#include "parser/wf/wf_check.h"

namespace {

bool predefined_name(const char *name, size_t length) {
  return qv::predefined_entity_replacement(std::string_view(name, length)) != nullptr;
}

// A growing heap buffer of bytes.
struct ValueBuffer {
  char *bytes = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  // Once set it stays set and later appends do nothing, so the expansion can test it a single time
  // at its end.
  bool failed = false;
  ValueBuffer() = default;
  ValueBuffer(const ValueBuffer &) = delete;
  ValueBuffer &operator=(const ValueBuffer &) = delete;
  ~ValueBuffer() { qv::rt_free(bytes); }
  void append(const char *from, size_t n) {
    if (failed) return;
    // The extra byte is for the closing NUL. With 60 bytes held in 64, appending 10 needs 71, so
    // the capacity doubles to 128.
    if (length + n + 1 > capacity) {
      size_t grown = capacity ? capacity : 64;
      while (grown < length + n + 1) grown *= 2;
      auto *block = static_cast<char *>(qv::rt_realloc(bytes, grown));
      // After a failed growth, bytes still points to the old block, which the destructor frees.
      if (!block) {
        failed = true;
        return;
      }
      bytes = block;
      capacity = grown;
    }
    std::memcpy(bytes + length, from, n);
    length += n;
    bytes[length] = '\0';
  }
};

// One level of the expansion: the bytes left to read, and whether they are
// an entity's replacement text (whose white space reads as spaces).
struct Level {
  const char *at;
  const char *end;
  bool replacement;
};

}  // namespace

// Returns the '&' of the first reference to a declared internal entity, with its replacement text
// in *text and the byte past the ';' in *after, or null when there is none. Predefined names are
// passed over and left to the decoder.
const char *sxs_declared_reference(QuorvelSaxParser *p, const char *start, const char *stop, const char **text,
                                   size_t *text_length, const char **after) {
  if (!p->wf) return nullptr;
  for (const char *amp = start; (amp = static_cast<const char *>(std::memchr(amp, '&', static_cast<size_t>(stop - amp))));
       ++amp) {
    const char *q = amp + 1;
    while (q < stop && *q != ';' && *q != '#' && is_name_byte(static_cast<unsigned char>(*q))) ++q;
    // Skips a name cut off by stop, an empty "&;", and character references: in "&#38;" the '#'
    // ends the name at once.
    if (q == stop || *q != ';' || q == amp + 1) continue;
    const size_t length = static_cast<size_t>(q - amp - 1);
    if (!predefined_name(amp + 1, length) && p->wf->internal_entity(amp + 1, length, text, text_length)) {
      *after = q + 1;
      return amp;
    }
  }
  return nullptr;
}

bool sxs_value_has_declared_reference(QuorvelSaxParser *p, const char *bytes, size_t length) {
  const char *text = nullptr, *after = nullptr;
  size_t text_length = 0;
  return sxs_declared_reference(p, bytes, bytes + length, &text, &text_length, &after) != nullptr;
}

// Expands with an explicit stack: "a&x;b", with x as "1&y;2" and y as "3", gives "a132b". Null
// without an error set means memory ran out. Needs p->wf, which a true
// sxs_value_has_declared_reference implies.
const char *sxs_expanded_value(QuorvelSaxParser *p, const char *bytes, size_t length) {
  ValueBuffer out;
  Level levels[kSxsMaxEntityNesting + 1];
  size_t depth = 0;
  levels[0] = Level{bytes, bytes + length, false};
  const uint64_t limit = entity_expansion_limit(p->fed_offset);
  for (;;) {
    Level &level = levels[depth];
    if (level.at == level.end) {
      if (depth == 0) break;
      --depth;
      continue;
    }
    const char c = *level.at;
    if (c != '&') {
      // Sees literal bytes only: an LF decoded from "&#10;" further down goes straight to the
      // buffer and stays an LF.
      const bool space = level.replacement && (c == '\t' || c == '\n' || c == '\r');
      out.append(space ? " " : level.at, 1);
      ++level.at;
      continue;
    }
    const char *semicolon = static_cast<const char *>(std::memchr(level.at, ';', static_cast<size_t>(level.end - level.at)));
    if (!semicolon) {
      out.append(level.at, static_cast<size_t>(level.end - level.at));
      level.at = level.end;
      continue;
    }
    const char *name = level.at + 1;
    const size_t name_length = static_cast<size_t>(semicolon - name);
    const char *text = nullptr;
    size_t text_length = 0;
    if (name_length && *name != '#' && !predefined_name(name, name_length) &&
        p->wf->internal_entity(name, name_length, &text, &text_length)) {
      // Moved past the reference before the push, so that reading resumes there once the inner
      // level is popped.
      level.at = semicolon + 1;
      p->entity_bytes += text_length;
      // The depth test also keeps the push inside levels, whose last index is
      // kSxsMaxEntityNesting. The byte total lives in the parser and also counts entities met in
      // text, so many small expansions add up.
      if (depth == kSxsMaxEntityNesting || p->entity_bytes > limit) {
        sxs_set_error(p, "Entity expansion exceeds the limit");
        return nullptr;
      }
      levels[++depth] = Level{text, text + text_length, true};
      continue;
    }
    // A character reference or a predefined entity (or, left as it
    // stands, a reference the decoder does not know).
    bool out_of_memory = false;
    const QuorvelStringView view{level.at, static_cast<size_t>(semicolon + 1 - level.at)};
    char *decoded = decode_entities_view_checked(&view, nullptr, &out_of_memory);
    if (out_of_memory) return nullptr;
    if (decoded) {
      out.append(decoded, std::strlen(decoded));
      quorvel_free_string(decoded);
    } else {
      out.append(view.data, view.length);
    }
    level.at = semicolon + 1;
  }
  if (out.failed) return nullptr;
  // The buffer is freed on return, so the result moves to the parser's scratch. bytes is null when
  // nothing was appended, as for a lone reference to an empty entity.
  return sxs_scratch_append(p, out.bytes ? out.bytes : "", out.length);
}
