// Direct output: escaped text and attribute values written straight into
// the transform's text buffer, through the serializer's escapers (runs
// without a character to escape copied a block at a time); the buffer's
// sticky error flag records a growth that failed, and the apply functions
// refuse the text then.
#include <cstring>

#include "output/output_buffer.h"
#include "output/serialize_write.h"
#include "xslt/model/engine.h"

void direct_write_escaped(OutputBuffer *out, const char *text, size_t length, bool attribute) {
  if (!out || !text || length == 0) return;
  if (!out_room_escaped(out, length, attribute ? kAttributeEscapeFactor : kTextEscapeFactor, 0)) return;
  char *end = attribute ? escape_attribute(out_end(out), text, length, false) : escape_text(out_end(out), text, length);
  out_commit(out, end);
  // A replacement ends in ';': only a line feed copied as it is ends a line.
  out->last_was_newline = end[-1] == '\n';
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
