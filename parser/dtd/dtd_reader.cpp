// The tolerant declaration reader: walks DTD text declaration by
// declaration, expands parameter-entity references, honours INCLUDE and
// IGNORE sections and skips comments, processing instructions and anything
// it does not know. It never stops at an error: a declaration that cannot
// be read sets the malformed flag and reading goes on after it.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd/dtd_lexer.h"
#include "parser/dtd/dtd_reader.h"
#include "parser/entity_decode.h"
#include "parser/line_ends.h"

using namespace qv::dtd;

namespace {

// A frame's text declares relative to the external text it comes from: an
// external entity's own location, else the base of the text it was
// inserted into.
void push_frame(DtdReader &reader, const char *text, size_t length, char *owned, const DtdEntityDeclaration *entity,
                int level, const char *base) {
  reader.frames[reader.frame_count++] = {text, text + length, owned, entity, level, 0, base};
}

void pop_frame(DtdReader &reader) {
  DtdFrame &frame = reader.frames[--reader.frame_count];
  if (frame.open_sections > 0) reader.dtd->malformed = 1;  // an INCLUDE section never closed
  qv::rt_free(frame.owned);
  frame.owned = nullptr;
}

bool entity_being_read(const DtdReader &reader, const DtdEntityDeclaration *entity) {
  for (int i = 0; i < reader.frame_count; ++i)
    if (reader.frames[i].entity == entity) return true;
  return false;
}

// "%name;" of an external parameter entity between declarations: the text
// the caller's loader returns (a copy the frame owns) is read next. Without
// a loader, or when it returns nothing, the reference is skipped.
const char *read_external_reference(DtdReader &reader, const DtdFrame &frame, const DtdEntityDeclaration *entity,
                                    const char *after) {
  QuorvelDtd *dtd = reader.dtd;
  if (!dtd->pe_loader || !entity->system_id) return after;
  if (frame.level >= kDtdParameterEntityNestingLimit) {
    dtd_reader_too_deep(reader);
    return after;
  }
  if (entity_being_read(reader, entity)) {
    dtd->malformed = 1;  // refers to itself
    return after;
  }
  size_t length = 0;
  char *loaded = dtd_load_external_entity(dtd, entity, &length);
  if (!loaded) return after;
  char *copy = length ? static_cast<char *>(qv::rt_alloc(length)) : nullptr;
  if (copy) std::memcpy(copy, loaded, length);
  qv::hook_free(loaded);
  if (!copy) {
    if (length) dtd_mark_out_of_memory(dtd);
    return after;
  }
  if (!dtd_reader_charge(reader, length)) {
    qv::rt_free(copy);
    return after;
  }
  push_frame(reader, copy, collapse_line_ends(copy, length), copy, entity, frame.level + 1,
             dtd_entity_location(entity));
  return after;
}

// "%name;" between declarations: the replacement text of an internal
// parameter entity is read next, then reading goes on after the reference.
// References to undeclared or external entities are skipped.
const char *read_reference(DtdReader &reader, DtdFrame &frame, const char *p) {
  const char *end = frame.end;
  const char *name_end = p + 1;
  while (name_end < end && *name_end != ';' && !is_space(*name_end)) ++name_end;
  const size_t name_length = static_cast<size_t>(name_end - p - 1);
  if (name_end == end || *name_end != ';' || name_length == 0 || name_length > kDtdMaxReferenceName) {
    reader.dtd->malformed = 1;
    return skip_past(p + 1, end, ';');
  }
  const DtdEntityDeclaration *entity = dtd_lookup_entity_declaration(reader.dtd, std::string_view(p, name_length + 1));
  if (entity && entity->kind == kDtdEntityExternal) return read_external_reference(reader, frame, entity, name_end + 1);
  if (!entity || entity->kind != kDtdEntityInternal || !entity->replacement) return name_end + 1;
  if (frame.level >= kDtdParameterEntityNestingLimit) {
    dtd_reader_too_deep(reader);
  } else if (entity_being_read(reader, entity)) {
    reader.dtd->malformed = 1;  // refers to itself
  } else {
    const size_t length = std::strlen(entity->replacement);
    if (dtd_reader_charge(reader, length))
      push_frame(reader, entity->replacement, length, nullptr, entity, frame.level + 1, frame.base);
  }
  return name_end + 1;
}

// "<![keyword[": INCLUDE opens a section whose declarations are read like
// any others until its "]]>"; IGNORE and every other keyword skip to the
// matching "]]>", nested sections counted.
const char *read_conditional_section(DtdReader &reader, DtdFrame &frame, const char *p) {
  const char *end = frame.end;
  const char *q = skip_space(p + 3, end);
  const char *keyword = q;
  while (q < end && (is_ascii_alnum(*q) || *q == '_')) ++q;
  const bool include = std::string_view(keyword, static_cast<size_t>(q - keyword)) == "INCLUDE";
  q = skip_space(q, end);
  if (q < end && *q == '[') ++q;
  if (include) {
    ++frame.open_sections;
    return q;
  }
  int depth = 1;
  while (q < end) {
    if (starts_with(q, end, "<![")) {
      ++depth;
      q += 3;
    } else if (starts_with(q, end, "]]>")) {
      q += 3;
      if (--depth == 0) return q;
    } else {
      ++q;
    }
  }
  reader.dtd->malformed = 1;  // never closed
  return end;
}

// ELEMENT, ATTLIST and NOTATION declarations. One holding a parameter-entity
// reference is substituted and the result read as the next text, one
// expansion deeper; otherwise it is read where it stands.
const char *read_markup_declaration(DtdReader &reader, DtdFrame &frame, const char *p) {
  const char *end = frame.end;
  const char *close = declaration_end(p, end);
  const char *after = close < end ? close + 1 : end;
  if (find_byte(p, close, '%') != close) {
    size_t length = 0;
    char *substituted = dtd_substitute_decl_pes(reader, p, static_cast<size_t>(after - p), frame.level, &length);
    if (substituted) {
      push_frame(reader, substituted, length, substituted, nullptr, frame.level + 1, frame.base);
      return after;
    }
    if (reader.stopped) return end;
    if (reader.out_of_memory) {
      reader.out_of_memory = false;
      return after;  // dropped rather than read half substituted
    }
  }
  QuorvelDtd *dtd = reader.dtd;
  if (starts_with(p, end, "<!ELEMENT")) return dtd_read_element_decl(dtd, p, end);
  if (starts_with(p, end, "<!ATTLIST")) return dtd_read_attlist_decl(dtd, p, end);
  return dtd_read_notation_decl(dtd, p, end);
}

const char *read_next(DtdReader &reader, DtdFrame &frame, const char *p) {
  const char *end = frame.end;
  if (starts_with(p, end, "<!--")) return skip_past_text(p + 4, end, "-->");
  if (starts_with(p, end, "<?")) return skip_past_text(p + 2, end, "?>");
  if (*p == '%') return read_reference(reader, frame, p);
  if (starts_with(p, end, "<![")) return read_conditional_section(reader, frame, p);
  if (frame.open_sections > 0 && starts_with(p, end, "]]>")) {
    --frame.open_sections;
    return p + 3;
  }
  if (starts_with(p, end, "<!ENTITY")) {
    reader.dtd->declaring_base = frame.base;
    const char *after = dtd_read_entity_decl(reader.dtd, p, end);
    reader.dtd->declaring_base = nullptr;
    return after;
  }
  if (starts_with(p, end, "<!ELEMENT") || starts_with(p, end, "<!ATTLIST") || starts_with(p, end, "<!NOTATION"))
    return read_markup_declaration(reader, frame, p);
  return skip_past(p, end, '>');
}

}  // namespace

void dtd_parse_into(QuorvelDtd *dtd, const char *text, size_t len, int level, const char *base) {
  if (!dtd || !dtd->pool || !text || len == 0) return;
  DtdReader reader = {};
  reader.dtd = dtd;
  reader.limit = entity_expansion_limit(len);
  if (level < 0) level = 0;
  if (level > kDtdParameterEntityNestingLimit) level = kDtdParameterEntityNestingLimit;
  char *copy = nullptr;
  if (std::memchr(text, '\r', len)) {
    copy = static_cast<char *>(qv::rt_alloc(len));
    if (!copy) {
      dtd_mark_out_of_memory(dtd);
      return;
    }
    std::memcpy(copy, text, len);
    len = collapse_line_ends(copy, len);
  }
  push_frame(reader, copy ? copy : text, len, copy, nullptr, level, base);
  while (reader.frame_count > 0) {
    DtdFrame &frame = reader.frames[reader.frame_count - 1];
    const char *p = skip_space(frame.cursor, frame.end);
    if (p == frame.end || reader.stopped) {
      pop_frame(reader);
      continue;
    }
    frame.cursor = read_next(reader, frame, p);
  }
}
