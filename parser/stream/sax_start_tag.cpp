// Start tags: the element name, attributes and the tag's end.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/text/entity_decode.h"
#include "parser/chartype.h"
#include "parser/stream/sax_parser.h"

namespace {

// Skips whitespace inside a start tag, counting it.
void skip_tag_space(QuorvelSaxParser *p) {
  const char *start = p->cursor;
  while (p->cursor < p->end && is_space_byte(static_cast<unsigned char>(*p->cursor))) ++p->cursor;
  if (p->cursor != start) sxs_count(p, start, static_cast<size_t>(p->cursor - start));
}

// Consumes length bytes of a start tag, counting them, and moves on.
SxsStep consume_counted(QuorvelSaxParser *p, size_t length, uint32_t next_state) {
  sxs_count(p, p->cursor, length);
  p->cursor += length;
  p->state = next_state;
  return SxsStep::kNext;
}

// A NUL-terminated scratch copy of the value, with its references decoded
// (the raw bytes when a reference cannot be decoded); NULL when memory
// runs out.
const char *copy_value(QuorvelSaxParser *p, const char *bytes, size_t length) {
  if (!std::memchr(bytes, '&', length)) return sxs_scratch_append(p, bytes, length);
  if (p->wf && sxs_value_has_declared_reference(p, bytes, length)) return sxs_expanded_value(p, bytes, length);
  bool out_of_memory = false;
  const QuorvelStringView view{bytes, length};
  char *decoded = decode_entities_view_checked(&view, nullptr, &out_of_memory);
  if (!decoded) return out_of_memory ? nullptr : sxs_scratch_append(p, bytes, length);
  const char *copy = sxs_scratch_append(p, decoded, std::strlen(decoded));
  quorvel_free_string(decoded);
  return copy;
}

}  // namespace

SxsStep sxs_step_element_name(QuorvelSaxParser *p) {
  size_t length = 0;
  if (const SxsStep step = sxs_read_name(p, "Expected element name", &length); step != SxsStep::kNext) return step;
  if (p->depth >= kSxsMaxDepth) return sxs_fail(p, "Element nesting too deep");
  if (!sxs_push_frame(p, p->cursor, length)) return SxsStep::kFail;
  return consume_counted(p, length, SXS_IN_TAG);
}

SxsStep sxs_step_in_tag(QuorvelSaxParser *p) {
  skip_tag_space(p);
  if (p->cursor == p->end) return sxs_wait_or_fail(p, "Unterminated opening tag");
  const char c = *p->cursor;
  if (c == '/') {
    if (p->cursor + 1 == p->end && !p->is_final) return SxsStep::kWait;
    if (p->cursor + 1 < p->end && p->cursor[1] == '>') {
      p->cursor += 2;
      sxs_emit_start_element(p);
      sxs_close_element(p);
      p->state = sxs_state_after_markup(p);
      return SxsStep::kNext;
    }
  } else if (c == '>') {
    ++p->cursor;
    sxs_emit_start_element(p);
    p->state = SXS_CONTENT;
    return SxsStep::kNext;
  }
  p->state = SXS_ATTR_NAME;
  return SxsStep::kNext;
}

SxsStep sxs_step_attr_name(QuorvelSaxParser *p) {
  p->pending_line = p->line;
  p->pending_column = p->column;
  size_t length = 0;
  if (const SxsStep step = sxs_read_name(p, "Expected attribute name", &length); step != SxsStep::kNext) return step;
  const char *name = sxs_scratch_append(p, p->cursor, length);
  if (!name) return SxsStep::kFail;
  p->pending_name = name;
  return consume_counted(p, length, SXS_AFTER_ATTR_NAME);
}

SxsStep sxs_step_after_attr_name(QuorvelSaxParser *p) {
  skip_tag_space(p);
  if (p->cursor == p->end) return sxs_wait_or_fail(p, "Expected '=' after attribute name");
  if (*p->cursor != '=') return sxs_fail(p, "Expected '=' after attribute name");
  ++p->cursor;
  p->state = SXS_BEFORE_ATTR_VALUE;
  return SxsStep::kNext;
}

SxsStep sxs_step_before_attr_value(QuorvelSaxParser *p) {
  skip_tag_space(p);
  if (p->cursor == p->end) return sxs_wait_or_fail(p, "Expected attribute value");
  if (*p->cursor != '"' && *p->cursor != '\'') return sxs_fail(p, "Expected quote for attribute value");
  p->quote = *p->cursor;
  return consume_counted(p, 1, SXS_ATTR_VALUE);
}

SxsStep sxs_step_attr_value(QuorvelSaxParser *p) {
  const char *from = p->cursor + p->scan_resume;
  const char *close = static_cast<const char *>(std::memchr(from, p->quote, static_cast<size_t>(p->end - from)));
  if (!close) {
    if (p->is_final) return sxs_fail(p, "Unterminated attribute value");
    p->scan_resume = static_cast<size_t>(p->end - p->cursor);
    p->scan_resume_set = 1;
    return SxsStep::kWait;
  }
  const size_t length = static_cast<size_t>(close - p->cursor);
  const char *value = copy_value(p, p->cursor, length);
  if (!value) return SxsStep::kFail;
  SxsFrame &frame = p->frames[p->depth - 1];
  // A repeated name is the well-formedness check's fatal error, reported
  // where the whole tag has been read.
  if (!sxs_frame_add_pair(&frame, p->pending_name, value)) return SxsStep::kFail;
  sxs_count(p, p->cursor, length + 1);
  p->cursor = close + 1;
  p->pending_name = nullptr;
  p->state = SXS_IN_TAG;
  return SxsStep::kNext;
}
