// Start tags: the element name, attributes and the tag's end.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/text/entity_decode.h"
#include "parser/chartype.h"
#include "parser/stream/sax_parser.h"
#include "parser/value_collapse.h"
#include "parser/wf/wf_check.h"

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

// Every literal white space character of a value reads as a space, a line
// end (CR LF, CR or LF) as one (XML 1.0 §2.11, §3.3.3); references to them
// stay what they are. The new length of the text, changed in place.
size_t normalize_value_space(char *text, size_t length) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    text[n++] = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  return n;
}

// A NUL-terminated scratch copy of the value, its white space normalized
// and its references decoded (the raw bytes when a reference cannot be
// decoded); NULL when memory runs out.
const char *copy_value(QuorvelSaxParser *p, const char *bytes, size_t length) {
  const bool reference = std::memchr(bytes, '&', length) != nullptr;
  if (reference && p->wf && sxs_value_has_declared_reference(p, bytes, length))
    return sxs_expanded_value(p, bytes, length);
  char *copy = sxs_scratch_append(p, bytes, length);
  if (!copy) return nullptr;
  const size_t normalized = normalize_value_space(copy, length);
  copy[normalized] = '\0';
  if (!reference) return copy;
  bool out_of_memory = false;
  const QuorvelStringView view{copy, normalized};
  char *decoded = decode_entities_view_checked(&view, nullptr, &out_of_memory);
  if (!decoded) return out_of_memory ? nullptr : copy;
  const char *decoded_copy = sxs_scratch_append(p, decoded, std::strlen(decoded));
  quorvel_free_string(decoded);
  return decoded_copy;
}

// The value as an attribute declared with a type other than CDATA has it:
// its spaces collapsed, in its scratch copy (which the tokenizer alone
// holds until the start tag is reported).
const char *tokenized_value(QuorvelSaxParser *p, const SxsFrame &frame, const char *value) {
  if (!p->wf || !p->wf->tokenized(frame.name, frame.name_length, p->pending_name, std::strlen(p->pending_name)))
    return value;
  char *text = const_cast<char *>(value);
  text[collapse_value_spaces(text, std::strlen(text), text)] = '\0';
  return value;
}

}  // namespace

SxsStep sxs_step_element_name(QuorvelSaxParser *p) {
  size_t length = 0;
  if (const SxsStep step = sxs_read_name(p, "Expected element name", &length); step != SxsStep::kNext) return step;
  if (p->depth >= p->max_depth) return sxs_fail(p, "Element nesting too deep");
  if (!sxs_push_frame(p, p->cursor, length)) return SxsStep::kFail;
  return consume_counted(p, length, SXS_IN_TAG);
}

bool sxs_add_defaulted_namespaces(QuorvelSaxParser *p) {
  if (!p->wf) return true;
  SxsFrame &frame = sxs_frame(p, p->depth - 1);
  bool added = true;
  p->wf->each_defaulted_namespace(frame.name, std::strlen(frame.name),
                                  [&](const char *attribute, const char *uri, size_t uri_length) {
    if (!added) return;
    for (size_t i = 0; i < frame.pair_count; ++i)
      if (std::strcmp(frame.attrs[2 * i], attribute) == 0) return;
    const char *name = sxs_scratch_append(p, attribute, std::strlen(attribute));
    const char *value = name ? copy_value(p, uri, uri_length) : nullptr;
    added = value && sxs_frame_add_pair(&frame, name, value);
  });
  return added;
}

SxsStep sxs_step_in_tag(QuorvelSaxParser *p) {
  skip_tag_space(p);
  if (p->cursor == p->end) return sxs_wait_or_fail(p, "Unterminated opening tag");
  const char c = *p->cursor;
  if (c == '/') {
    if (p->cursor + 1 == p->end && !p->is_final) return SxsStep::kWait;
    if (p->cursor + 1 < p->end && p->cursor[1] == '>') {
      p->cursor += 2;
      if (!sxs_add_defaulted_namespaces(p)) return SxsStep::kFail;
      sxs_emit_start_element(p);
      sxs_close_element(p);
      p->state = sxs_state_after_markup(p);
      return SxsStep::kNext;
    }
  } else if (c == '>') {
    ++p->cursor;
    if (!sxs_add_defaulted_namespaces(p)) return SxsStep::kFail;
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
  SxsFrame &frame = sxs_frame(p, p->depth - 1);
  value = tokenized_value(p, frame, value);
  // A repeated name is the well-formedness check's fatal error, reported
  // where the whole tag has been read.
  if (!sxs_frame_add_pair(&frame, p->pending_name, value)) return SxsStep::kFail;
  sxs_count(p, p->cursor, length + 1);
  p->cursor = close + 1;
  p->pending_name = nullptr;
  p->state = SXS_IN_TAG;
  return SxsStep::kNext;
}
