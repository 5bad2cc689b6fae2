// Element content: markup openers, character data and end tags.
#include <cstring>

#include "core/text/entity_decode.h"
#include "parser/chartype.h"
#include "parser/entity_decode.h"
#include "parser/stream/sax_parser.h"

namespace {

// Longest tail of a text piece that is kept back because it may be an
// entity or character reference cut by the end of the piece. Anything
// longer cannot be a reference worth waiting for.
constexpr size_t kMaxPendingReference = 64;

bool is_reference_byte(unsigned char c) { return c == '#' || is_name_byte(c); }

// Where the text [start, stop) stops being deliverable: at a trailing '&'
// whose reference has not ended yet, else at stop.
const char *deliverable_end(const char *start, const char *stop) {
  const char *amp = static_cast<const char *>(memrchr(start, '&', static_cast<size_t>(stop - start)));
  if (!amp || static_cast<size_t>(stop - amp) > kMaxPendingReference) return stop;
  for (const char *q = amp + 1; q < stop; ++q)
    if (!is_reference_byte(static_cast<unsigned char>(*q))) return stop;
  return amp;
}

// Reports text; runs with references are decoded (the raw bytes are kept
// when a reference cannot be decoded, or when the run holds a NUL byte the
// decoder would stop at). False when memory runs out.
bool deliver_decoded(QuorvelSaxParser *p, const char *text, size_t length) {
  if (!std::memchr(text, '&', length) || std::memchr(text, '\0', length)) {
    p->handlers->characters(p->user_data, text, length);
    return true;
  }
  bool out_of_memory = false;
  const QuorvelStringView view{text, length};
  char *decoded = decode_entities_view_checked(&view, nullptr, &out_of_memory);
  if (!decoded) {
    if (out_of_memory) return false;
    p->handlers->characters(p->user_data, text, length);
    return true;
  }
  p->handlers->characters(p->user_data, decoded, std::strlen(decoded));
  quorvel_free_string(decoded);
  return true;
}

// Reports a run of text read from the input, its line ends made LF before
// its references are decoded (a CR from a character reference stays). The
// replacement text of an entity had its line ends handled when it was
// declared.
bool deliver_text(QuorvelSaxParser *p, const char *text, size_t length) {
  if (!length || !p->handlers || !p->handlers->characters) return true;
  if (p->entity_depth || !std::memchr(text, '\r', length)) return deliver_decoded(p, text, length);
  char *copy = sxs_scratch_append(p, text, length);
  if (!copy) return false;
  return deliver_decoded(p, copy, sxs_normalize_line_ends(copy, length));
}

// Reads on in the replacement text of the reference [amp, after): the text
// before the reference is delivered, the rest of the input is read once
// the entity's text is. kFail past the nesting or expansion limits.
SxsStep enter_entity(QuorvelSaxParser *p, const char *start, const char *amp, const char *after, const char *text,
                     size_t text_length) {
  if (!deliver_text(p, start, static_cast<size_t>(amp - start))) return SxsStep::kFail;
  const uint64_t limit = entity_expansion_limit(p->fed_offset);
  p->entity_bytes += text_length;
  if (p->entity_depth == kSxsMaxEntityNesting || p->entity_bytes > limit) {
    sxs_count(p, start, static_cast<size_t>(amp - start));
    p->cursor = amp;
    sxs_set_error(p, "Entity expansion exceeds the limit");
    return SxsStep::kFail;
  }
  sxs_count(p, start, static_cast<size_t>(after - start));
  p->entity_frames[p->entity_depth++] = SxsEntityFrame{after, p->end, p->line, p->column};
  p->cursor = text;
  p->end = text + text_length;
  p->state = SXS_CONTENT;
  return SxsStep::kNext;
}

bool has_prefix(const char *bytes, size_t available, const char *marker, size_t marker_length) {
  const size_t n = available < marker_length ? available : marker_length;
  return std::memcmp(bytes, marker, n) == 0;
}

}  // namespace

SxsStep sxs_step_content(QuorvelSaxParser *p) {
  if (p->cursor == p->end) return sxs_wait_or_fail(p, "Unterminated element");
  if (*p->cursor != '<') {
    p->state = SXS_TEXT;
    return SxsStep::kNext;
  }
  const size_t left = static_cast<size_t>(p->end - p->cursor);
  if (left < 2) return sxs_wait_or_fail(p, "Unterminated element");
  switch (p->cursor[1]) {
    case '/':
      p->cursor += 2;
      p->state = SXS_CLOSING_TAG_NAME;
      return SxsStep::kNext;
    case '?':
      p->cursor += 2;
      p->state = SXS_PI;
      return SxsStep::kNext;
    case '!':
      if (left >= 4 && std::memcmp(p->cursor, "<!--", 4) == 0) {
        p->cursor += 4;
        p->state = SXS_COMMENT;
        return SxsStep::kNext;
      }
      if (left >= 9 && std::memcmp(p->cursor, "<![CDATA[", 9) == 0) {
        p->cursor += 9;
        p->state = SXS_CDATA;
        return SxsStep::kNext;
      }
      // An opener cut short by the end of the piece may still become one.
      if (has_prefix(p->cursor, left, "<![CDATA[", 9) || (left < 4 && has_prefix(p->cursor, left, "<!--", 4)))
        return sxs_wait_or_fail(p, "Unterminated element");
      return sxs_fail(p, "Unexpected '<!' in content");
    default:
      sxs_count(p, p->cursor, 1);
      ++p->cursor;
      p->state = SXS_ELEMENT_NAME;
      return SxsStep::kNext;
  }
}

SxsStep sxs_step_text(QuorvelSaxParser *p) {
  const char *start = p->cursor;
  const char *lt = static_cast<const char *>(std::memchr(start, '<', static_cast<size_t>(p->end - start)));
  const char *stop = lt ? lt : p->end;
  const char *deliver_end = lt || p->is_final || p->entity_depth ? stop : deliverable_end(start, stop);
  // A CR at the end of the piece may be the first half of a CR LF pair.
  if (!lt && !p->is_final && !p->entity_depth && deliver_end > start && deliver_end == stop && stop[-1] == '\r')
    --deliver_end;
  const char *text = nullptr, *after = nullptr;
  size_t text_length = 0;
  if (const char *amp = sxs_declared_reference(p, start, deliver_end, &text, &text_length, &after))
    return enter_entity(p, start, amp, after, text, text_length);
  if (!deliver_text(p, start, static_cast<size_t>(deliver_end - start))) return SxsStep::kFail;
  p->cursor = deliver_end;
  // An entity's text ends with whole constructs: what follows it is read next.
  if (lt || p->entity_depth) {
    p->state = SXS_CONTENT;
    return SxsStep::kNext;
  }
  return sxs_wait_or_fail(p, "Unterminated element");
}

SxsStep sxs_step_closing_tag_name(QuorvelSaxParser *p) {
  size_t length = 0;
  if (const SxsStep step = sxs_read_name(p, "Expected closing tag name", &length); step != SxsStep::kNext) return step;
  const SxsFrame &frame = sxs_frame(p, p->depth - 1);
  if (length != frame.name_length || std::memcmp(p->cursor, frame.name, length) != 0)
    return sxs_fail(p, "Mismatched closing tag");
  if (p->one_shot) sxs_count(p, p->cursor, length);
  p->cursor += length;
  p->state = SXS_CLOSING_TAG_END;
  return SxsStep::kNext;
}

SxsStep sxs_step_closing_tag_end(QuorvelSaxParser *p) {
  while (p->cursor < p->end && is_space_byte(static_cast<unsigned char>(*p->cursor))) ++p->cursor;
  if (p->cursor == p->end) return sxs_wait_or_fail(p, "Unterminated closing tag");
  if (*p->cursor != '>') return sxs_fail(p, "Expected '>' after closing tag name");
  ++p->cursor;
  sxs_close_element(p);
  p->state = sxs_state_after_markup(p);
  return SxsStep::kNext;
}
