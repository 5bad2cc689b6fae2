// Comments, CDATA sections, processing instructions, the XML declaration
// and the document type declaration: constructs read whole once their
// terminator has arrived, at top level and in content alike.
#include <cstring>

#include "parser/chartype.h"
#include "parser/doctype_extent.h"
#include "parser/stream/sax_parser.h"

namespace {

const char *find(const char *from, const char *end, const char *marker, size_t marker_length) {
  if (from >= end || static_cast<size_t>(end - from) < marker_length) return nullptr;
  return static_cast<const char *>(memmem(from, static_cast<size_t>(end - from), marker, marker_length));
}

// Searches for the terminator of the construct whose body starts at
// `body`, resuming where an earlier attempt stopped. When it is missing the
// next search is set to start just before the end (a terminator may be
// split across pieces).
const char *find_terminator(QuorvelSaxParser *p, const char *body, const char *marker, size_t marker_length) {
  const char *from = p->cursor + p->scan_resume;
  if (from < body) from = body;
  const char *found = find(from, p->end, marker, marker_length);
  if (!found) {
    const char *resume = p->end - (marker_length - 1);
    if (resume < body) resume = body;
    p->scan_resume = static_cast<size_t>(resume - p->cursor);
    p->scan_resume_set = 1;
  }
  return found;
}

SxsStep finish(QuorvelSaxParser *p, const char *after) {
  p->cursor = after;
  p->state = sxs_state_after_markup(p);
  return SxsStep::kNext;
}

// Comment and CDATA text. An empty comment is reported (it is a node of the
// document); an empty CDATA section carries no characters and is not. A
// body that cannot be copied fails the parse, as a PI's does.
SxsStep read_text_construct(QuorvelSaxParser *p, const char *body, const char *marker, const char *unterminated,
                            void (*QuorvelSaxHandlers::*slot)(void *, const char *), bool report_empty) {
  const char *terminator = find_terminator(p, body, marker, 3);
  if (!terminator) return sxs_wait_or_fail(p, unterminated);
  const size_t length = static_cast<size_t>(terminator - body);
  if ((length || report_empty) && p->handlers && p->handlers->*slot) {
    char *copy = sxs_scratch_append(p, body, length);
    if (!copy) return SxsStep::kFail;
    copy[sxs_normalize_line_ends(copy, length)] = '\0';
    (p->handlers->*slot)(p->user_data, copy);
  }
  return finish(p, terminator + 3);
}

}  // namespace

SxsStep sxs_read_comment(QuorvelSaxParser *p, const char *body) {
  return read_text_construct(p, body, "-->", "Unterminated comment", &QuorvelSaxHandlers::comment, true);
}

SxsStep sxs_read_cdata(QuorvelSaxParser *p, const char *body) {
  return read_text_construct(p, body, "]]>", "Unterminated CDATA", &QuorvelSaxHandlers::cdata, false);
}

SxsStep sxs_read_pi(QuorvelSaxParser *p, const char *body) {
  const char *terminator = find_terminator(p, body, "?>", 2);
  if (!terminator) return sxs_wait_or_fail(p, "Unterminated PI");
  const char *target_end = body;
  while (target_end < terminator && !is_space_byte(static_cast<unsigned char>(*target_end))) ++target_end;
  const char *data = target_end;
  while (data < terminator && is_space_byte(static_cast<unsigned char>(*data))) ++data;
  if (p->handlers && p->handlers->processing_instruction) {
    const char *target = sxs_scratch_append(p, body, static_cast<size_t>(target_end - body));
    const size_t data_length = static_cast<size_t>(terminator - data);
    char *data_copy = target ? sxs_scratch_append(p, data, data_length) : nullptr;
    if (!data_copy) return SxsStep::kFail;
    data_copy[sxs_normalize_line_ends(data_copy, data_length)] = '\0';
    p->handlers->processing_instruction(p->user_data, target, data_copy);
  }
  return finish(p, terminator + 2);
}

// "<?xml" followed by whitespace, '?' or the end of the bytes at hand.
bool sxs_at_xml_declaration(const QuorvelSaxParser *p) {
  const size_t left = static_cast<size_t>(p->end - p->cursor);
  if (left < 5 || std::memcmp(p->cursor, "<?xml", 5) != 0) return false;
  return left == 5 || p->cursor[5] == '?' || is_space_byte(static_cast<unsigned char>(p->cursor[5]));
}

SxsStep sxs_skip_xml_declaration(QuorvelSaxParser *p) {
  const char *terminator = find_terminator(p, p->cursor + 5, "?>", 2);
  if (!terminator) return sxs_wait_or_fail(p, "Unterminated XML declaration");
  return finish(p, terminator + 2);
}

SxsStep sxs_skip_doctype(QuorvelSaxParser *p) {
  const DoctypeExtent extent = doctype_extent(p->cursor, static_cast<size_t>(p->end - p->cursor));
  if (!extent.complete) return sxs_wait_or_fail(p, "Unterminated DOCTYPE");
  return finish(p, p->cursor + extent.end);
}

SxsStep sxs_step_comment(QuorvelSaxParser *p) { return sxs_read_comment(p, p->cursor); }
SxsStep sxs_step_cdata(QuorvelSaxParser *p) { return sxs_read_cdata(p, p->cursor); }
SxsStep sxs_step_pi(QuorvelSaxParser *p) { return sxs_read_pi(p, p->cursor); }
