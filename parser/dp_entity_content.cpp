// Entity references in content whose replacement text holds markup or
// references: the replacement text is read as content where the reference
// stands. The parser's input switches to a copy of that text and returns to
// the enclosing input at its end, so nested entities take frames on a
// bounded stack rather than C recursion.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/text/char_reference.h"
#include "core/records/compact_link.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/errors/last_error.h"
#include "core/text/predefined_entities.h"
#include "parser/dp_state.h"
#include "parser/dtd/dtd.h"
#include "parser/entity_decode.h"

namespace {

// Bytes of zero padding behind a replacement text: the parser loads up to
// 64 bytes past any position, as it does in the working copy.
constexpr size_t kPadding = 65;

struct MarkupReference {
  char *amp;
  char *after;  // past the ';'
  std::string_view name;
  const char *literal;  // the entity's value as declared
  const DtdEntityDeclaration *external;  // an external parsed entity to read instead
  bool unread;  // an external parsed entity the parse does not read: kept as a reference node
  bool undeclared;  // no declaration was read for it, in a parse that reads external entities
};

// Whether the replacement text of a value holds '<' or '&': markup, or
// references whose replacement may hold markup. The value's character
// references count as the characters they stand for.
bool replacement_holds_markup(const char *literal, bool strict) {
  for (const char *p = std::strpbrk(literal, "<&"); p; p = std::strpbrk(p + 1, "<&")) {
    if (*p == '<' || p[1] != '#') return true;
    qv::CharReference reference;
    if (!qv::read_char_reference(p, strict, &reference)) return true;
    if (reference.length == 1 && (reference.bytes[0] == '<' || reference.bytes[0] == '&')) return true;
  }
  return false;
}

// The value of an internal entity that is read as content; the predefined
// names keep their meaning, and entities whose text is plain are left to
// the text decoder.
const char *content_literal(const QuorvelDtd *dtd, std::string_view name, bool strict) {
  if (qv::predefined_entity_replacement(name)) return nullptr;
  const DtdEntityDeclaration *declaration = dtd_lookup_entity_declaration(dtd, name);
  if (!declaration || declaration->kind != kDtdEntityInternal || !declaration->replacement) return nullptr;
  return replacement_holds_markup(declaration->replacement, strict) ? declaration->replacement : nullptr;
}

// The declaration of an external parsed entity, when `name` is one; NULL
// otherwise.
const DtdEntityDeclaration *external_entity(const DpState &s, std::string_view name) {
  if (qv::predefined_entity_replacement(name)) return nullptr;
  const DtdEntityDeclaration *declaration = dtd_lookup_entity_declaration(s.dtd, name);
  if (!declaration || declaration->kind != kDtdEntityExternal || declaration->notation || !declaration->system_id)
    return nullptr;
  return declaration;
}

// The next named reference `&name;` in [from, end): its '&' in *amp and its
// name in *name; false when there is none.
bool next_named_reference(const char *from, const char *end, const char **amp, std::string_view *name) {
  for (const char *p = from; p < end; ++p) {
    p = static_cast<const char *>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (!p) return false;
    const char *name_end = p + 1;
    while (name_end < end && is_name_byte(static_cast<unsigned char>(*name_end))) ++name_end;
    if (name_end == p + 1 || name_end >= end || *name_end != ';') continue;
    *amp = p;
    *name = std::string_view(p + 1, static_cast<size_t>(name_end - p - 1));
    return true;
  }
  return false;
}

// Whether `name` is neither predefined nor declared.
bool undeclared(const DpState &s, std::string_view name) {
  return !qv::predefined_entity_replacement(name) && !dtd_lookup_entity_declaration(s.dtd, name);
}

bool find_reference(const DpState &s, char *run, char *run_end, MarkupReference *out) {
  const bool strict = quorvel_get_strict_mode() != 0;
  const char *amp = nullptr;
  std::string_view name;
  for (const char *from = run; next_named_reference(from, run_end, &amp, &name); from = name.data() + name.size()) {
    char *p = run + (amp - run);
    char *after = p + name.size() + 2;
    if (const char *literal = content_literal(s.dtd, name, strict)) {
      *out = {p, after, name, literal, nullptr, false, false};
      return true;
    }
    if (const DtdEntityDeclaration *declaration = external_entity(s, name)) {
      *out = {p, after, name, "", declaration, !s.external_entities, false};
      return true;
    }
    // A parse that reads external entities has every declaration it could
    // read: a reference to none is an entity it cannot read.
    if (s.refuse_undeclared && undeclared(s, name)) {
      *out = {p, after, name, "", nullptr, false, true};
      return true;
    }
  }
  return false;
}

// The text before the reference, decoded like any text run.
bool place_text(DpState &s, char *run, char *run_end) {
  if (run_end == run) return true;
  size_t length = 0;
  char *copy = dp_eol_collapse(s, run, static_cast<size_t>(run_end - run), &length);
  if (!copy) return dp_fail(s, run);
  const char *bytes = copy;
  if (std::memchr(copy, '&', length)) {
    char *decoded = dp_decode(s, copy, length);
    if (dp_decode_fatal(s)) return dp_fail_expansion(s, run);
    if (decoded) {
      bytes = decoded;
      length = std::strlen(decoded);
    }
  }
  QuorvelTextRecord *text = dp_text_create(s, bytes, length, run);
  return text ? dp_wire_text(s, text) : dp_fail(s, run);
}

// The replacement text: the value with its character references replaced
// by the characters, in a pool buffer with zero padding; its length in
// *length. A reference that does not read stays as written.
char *replacement_text(DpState &s, const char *literal, size_t literal_length, size_t *length) {
  auto *buffer = static_cast<char *>(quorvel_pool_alloc(s.pool, literal_length + kPadding));
  if (!buffer) return nullptr;
  const bool strict = quorvel_get_strict_mode() != 0;
  size_t n = 0;
  for (const char *p = literal; *p;) {
    qv::CharReference reference;
    if (p[0] == '&' && p[1] == '#' && qv::read_char_reference(p, strict, &reference) && reference.length > 0 &&
        reference.length <= reference.consumed) {
      std::memcpy(buffer + n, reference.bytes, reference.length);
      n += reference.length;
      p += reference.consumed;
    } else {
      buffer[n++] = *p++;
    }
  }
  std::memset(buffer + n, 0, literal_length + kPadding - n);
  *length = n;
  return buffer;
}

bool enter(DpState &s, const MarkupReference &reference) {
  for (int i = 0; i < s.entity_count; ++i) {
    const DpEntityFrame &frame = s.entity_frames[i];
    if (std::string_view(frame.name, frame.name_length) == reference.name) {
      std::snprintf(s.message, sizeof s.message, "Entity '%.*s' refers to itself",
                    static_cast<int>(reference.name.size()), reference.name.data());
      return dp_fail(s, reference.amp);
    }
  }
  if (s.entity_count >= kDpEntityNestingLimit) {
    std::snprintf(s.message, sizeof s.message, "Entity '%.*s' nested deeper than %d entities",
                  static_cast<int>(reference.name.size()), reference.name.data(), kDpEntityNestingLimit);
    return dp_fail(s, reference.amp);
  }
  // Each entry is charged its text and the reference against the
  // document's expansion budget, as the text decoder charges its work.
  DpExternalText external{nullptr, 0, nullptr};
  if (reference.external && !dp_read_external_entity(s, reference.external, reference.amp, &external)) return false;
  const size_t literal_length = reference.external ? external.length : std::strlen(reference.literal);
  const uint64_t cost = literal_length + reference.name.size() + 2;
  if (cost > s.entity_budget) {
    s.entity_over_budget = true;
    return dp_fail_expansion(s, reference.amp);
  }
  s.entity_budget -= cost;
  size_t length = external.length;
  char *text = reference.external ? external.text : replacement_text(s, reference.literal, literal_length, &length);
  if (!text) return dp_fail(s, reference.amp);
  DpEntityFrame &frame = s.entity_frames[s.entity_count++];
  frame = {reference.name.data(), reference.name.size(), reference.amp, reference.after, s.end, s.depth,
           s.offsets, s.positions, s.note_newlines, external.uri};
  s.offsets = s.positions = s.note_newlines = false;
  s.join_text = true;
  s.plain_text = false;  // the census did not see the replacement text
  s.cur = text;
  s.end = text + length;
  return true;
}

// An external entity the parse does not read stays what the document
// has: a reference to it (never text that was not there).
bool keep_reference(DpState &s, const MarkupReference &reference) {
  QuorvelEntityRefRecord *ref = quorvel_entity_ref_create(reference.name.data(), reference.name.size(), s.pool);
  if (!ref) return dp_fail(s, reference.amp);
  ref->header.source_offset1 = dp_source_offset1(s, reference.amp);
  if (!dp_wire_child(s, &ref->header)) return dp_fail(s, reference.amp);
  s.cur = reference.after;
  return true;
}

// The message of a reference to an entity no declaration was read for.
void say_undeclared(DpState &s, std::string_view name) {
  std::snprintf(s.message, sizeof s.message,
                "Entity '%.*s' cannot be read: no declaration of it was read (from the document type declaration, "
                "its external subset or parameter entities)",
                static_cast<int>(name.size()), name.data());
}

}  // namespace

bool dp_refuse_undeclared_reference(DpState &s, const char *bytes, size_t length) {
  if (!s.refuse_undeclared) return false;
  const char *end = bytes + length;
  const char *amp = nullptr;
  std::string_view name;
  for (const char *from = bytes; next_named_reference(from, end, &amp, &name); from = name.data() + name.size()) {
    if (!undeclared(s, name)) continue;
    say_undeclared(s, name);
    return true;
  }
  return false;
}

bool dp_enter_markup_entity(DpState &s, char *run, char *run_end, bool *ok) {
  MarkupReference reference;
  if (!find_reference(s, run, run_end, &reference)) return false;
  if (reference.undeclared) {
    say_undeclared(s, reference.name);
    *ok = dp_fail(s, reference.amp);
    return true;
  }
  *ok = place_text(s, run, reference.amp) && (reference.unread ? keep_reference(s, reference) : enter(s, reference));
  return true;
}

bool dp_leave_entity(DpState &s) {
  const DpEntityFrame &frame = s.entity_frames[s.entity_count - 1];
  if (s.depth != frame.depth) {
    const char *open = element_local_name(s.open[s.depth - 1]);
    std::snprintf(s.message, sizeof s.message, "Element %.*s started in entity '%.*s' does not end in it",
                  static_cast<int>(std::strlen(open)), open, static_cast<int>(frame.name_length), frame.name);
    return dp_fail(s, s.cur);
  }
  s.cur = frame.resume;
  s.end = frame.resume_end;
  s.offsets = frame.offsets;
  s.positions = frame.positions;
  s.note_newlines = frame.note_newlines;
  --s.entity_count;
  return true;
}

bool dp_entity_end_tag(DpState &s) {
  const DpEntityFrame &frame = s.entity_frames[s.entity_count - 1];
  char *lt = s.cur;
  // Recovery may close several elements at once: none of them may have
  // been started outside the entity either.
  if (s.depth > frame.depth && dp_end_tag(s) && s.depth >= frame.depth) return true;
  if (s.depth > frame.depth) return false;  // the end tag itself failed
  std::snprintf(s.message, sizeof s.message, "End tag in entity '%.*s' closes an element started outside it",
                static_cast<int>(frame.name_length), frame.name);
  return dp_fail(s, lt);
}

bool dp_wire_text(DpState &s, QuorvelTextRecord *text) {
  QuorvelNode *last = s.last_child[s.depth - 1];
  if (!last || last->kind != QUORVEL_NODE_TEXT) return dp_wire_child(s, &text->header);
  // Adjacent text (around an entity's content) makes one node.
  auto *previous = reinterpret_cast<QuorvelTextRecord *>(last);
  const char *head = quorvel_text_get_content(previous);
  const char *tail = quorvel_text_get_content(text);
  size_t head_length = previous->length < UINT32_MAX ? previous->length : std::strlen(head);
  size_t tail_length = text->length < UINT32_MAX ? text->length : std::strlen(tail);
  if (tail_length == 0) return true;
  size_t total = head_length + tail_length;
  if (head == s.join_buffer && total < s.join_capacity) {
    std::memcpy(s.join_buffer + head_length, tail, tail_length);
    s.join_buffer[total] = '\0';
  } else {
    size_t capacity = 2 * total + 64;
    auto *buffer = static_cast<char *>(quorvel_pool_alloc(s.pool, capacity));
    if (!buffer) return dp_fail(s, s.cur);
    std::memcpy(buffer, head, head_length);
    std::memcpy(buffer + head_length, tail, tail_length);
    buffer[total] = '\0';
    if (!dp_link(s, previous, &previous->content, buffer)) return dp_fail(s, s.cur);
    s.join_buffer = buffer;
    s.join_capacity = capacity;
  }
  previous->length = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
  // The joined text is white space only when both parts are.
  previous->header.flags &= text->header.flags | ~kTextFlagBlank;
  return true;
}
