// Direct output: escaped text and attribute values written straight into
// the transform's text buffer. Runs without a character to escape are
// copied in one piece; the buffer's sticky error flag records a growth that
// failed, and the apply functions refuse the text then.
#include <cstring>

#include "output/output_buffer.h"
#include "xslt/model/engine.h"

namespace {

// The entity for a byte that must be escaped, or NULL.
constexpr const char *text_escape(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\r':
      return "&#13;";
    default:
      return nullptr;
  }
}

constexpr const char *attribute_escape(char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    default:
      return text_escape(c);
  }
}

}  // namespace

void direct_write_escaped(OutputBuffer *out, const char *text, size_t length, bool attribute) {
  if (!out || !text) return;
  size_t run = 0;
  for (size_t i = 0; i < length; ++i) {
    const char *entity = attribute ? attribute_escape(text[i]) : text_escape(text[i]);
    if (!entity) continue;
    buffer_append_len(out, text + run, i - run);
    buffer_append(out, entity);
    out->last_was_newline = 0;
    run = i + 1;
  }
  buffer_append_len(out, text + run, length - run);
}

void direct_write_raw(OutputBuffer *out, const char *text) {
  if (out && text) buffer_append_len(out, text, std::strlen(text));
}

void direct_write_end_tag(OutputBuffer *out, const char *name) {
  buffer_append_len(out, "</", 2);
  direct_write_raw(out, name);
  buffer_append_char(out, '>');
}

void direct_close_start_tag(XsltTransformState *state) {
  if (!state->direct_tag_open) return;
  buffer_append_char(state->direct_output, '>');
  state->direct_tag_open = 0;
}

void direct_give_up(XsltTransformState *state) {
  state->direct_fallback = 1;
  state->stopped = 1;
}
