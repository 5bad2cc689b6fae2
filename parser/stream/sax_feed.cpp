// The feed step and the dispatcher of the push tokenizer, with the helpers
// every state uses: errors, waiting, position counting and names.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/chartype.h"
#include "parser/stream/sax_parser.h"

namespace {

constexpr size_t kFirstInput = 256;

SxsStep run_step(QuorvelSaxParser *p) {
  switch (p->state) {
    case SXS_PROLOG: return sxs_step_prolog(p);
    case SXS_ELEMENT_NAME: return sxs_step_element_name(p);
    case SXS_IN_TAG: return sxs_step_in_tag(p);
    case SXS_ATTR_NAME: return sxs_step_attr_name(p);
    case SXS_AFTER_ATTR_NAME: return sxs_step_after_attr_name(p);
    case SXS_BEFORE_ATTR_VALUE: return sxs_step_before_attr_value(p);
    case SXS_ATTR_VALUE: return sxs_step_attr_value(p);
    case SXS_CONTENT: return sxs_step_content(p);
    case SXS_TEXT: return sxs_step_text(p);
    case SXS_CLOSING_TAG_NAME: return sxs_step_closing_tag_name(p);
    case SXS_CLOSING_TAG_END: return sxs_step_closing_tag_end(p);
    case SXS_COMMENT: return sxs_step_comment(p);
    case SXS_CDATA: return sxs_step_cdata(p);
    case SXS_PI: return sxs_step_pi(p);
    default: return SxsStep::kFail;
  }
}

// Keeps [from, from + length) as the retained input (it may already lie in it).
bool retain(QuorvelSaxParser *p, const char *from, size_t length) {
  if (length > p->input_capacity) {
    size_t capacity = p->input_capacity ? p->input_capacity : kFirstInput;
    while (capacity < length) {
      if (capacity > SIZE_MAX / 4) return false;
      capacity *= 2;
    }
    char *grown = static_cast<char *>(qv::hook_alloc(capacity));
    if (!grown) return false;
    std::memcpy(grown, from, length);
    qv::hook_free(p->input);
    p->input = grown;
    p->input_capacity = capacity;
  } else if (length) {
    std::memmove(p->input, from, length);
  }
  p->input_length = length;
  return true;
}

// Appends a piece to the retained input.
bool append_input(QuorvelSaxParser *p, const char *data, size_t length) {
  const size_t total = p->input_length + length;
  if (total < p->input_length) return false;
  if (total > p->input_capacity) {
    size_t capacity = p->input_capacity ? p->input_capacity : kFirstInput;
    while (capacity < total) {
      if (capacity > SIZE_MAX / 4) return false;
      capacity *= 2;
    }
    void *grown = sxs_grow_block(p->input, p->input_length, capacity);
    if (!grown) return false;
    p->input = static_cast<char *>(grown);
    p->input_capacity = capacity;
  }
  if (length) std::memcpy(p->input + p->input_length, data, length);
  p->input_length = total;
  return true;
}

}  // namespace

void sxs_set_error(QuorvelSaxParser *p, const char *message) {
  // The error reported is the check's, with the message and position the
  // tree parsers give, whatever the tokenizer stopped on. Where the check
  // has not yet read the rest of the input, the tokenizer's error is held
  // until it has: ending the check at the tokenizer's stop would make the
  // answer depend on where the pieces were cut.
  const bool limit = std::strcmp(message, "out of memory") == 0 || std::strcmp(message, "Element nesting too deep") == 0 ||
                     std::strcmp(message, "Entity expansion exceeds the limit") == 0 ||
                     std::strcmp(message, "Recorded strings exceed 4 GiB") == 0;
  const SxsCheckVerdict verdict = limit ? SxsCheckVerdict::kPassed : sxs_check_verdict(p);
  if (verdict == SxsCheckVerdict::kFailed) {
    sxs_report_check_error(p);
    return;
  }
  std::snprintf(p->error_text, sizeof p->error_text, "%s", message);
  if (verdict == SxsCheckVerdict::kPending) {
    p->held_line = p->line;
    p->held_column = p->column;
    p->state = SXS_HELD;
    return;
  }
  p->error_flag = 1;
  p->state = SXS_ERROR;
  qv::set_last_error(static_cast<int>(p->line), static_cast<int>(p->column), "%s", p->error_text);
  if (p->handlers && p->handlers->error)
    p->handlers->error(p->user_data, p->error_text, static_cast<int32_t>(p->line), static_cast<int32_t>(p->column));
}

SxsStep sxs_fail(QuorvelSaxParser *p, const char *message) {
  sxs_set_error(p, message);
  return SxsStep::kFail;
}

SxsStep sxs_wait_or_fail(QuorvelSaxParser *p, const char *message) {
  return p->is_final ? sxs_fail(p, message) : SxsStep::kWait;
}

void sxs_count_positions(QuorvelSaxParser *p, const char *bytes, size_t length) {
  const char *end = bytes + length;
  while (const char *lf = static_cast<const char *>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)))) {
    ++p->line;
    p->column = 1;
    bytes = lf + 1;
  }
  p->column += static_cast<uint32_t>(end - bytes);
}

SxsStep sxs_read_name(QuorvelSaxParser *p, const char *message, size_t *length) {
  const char *start = p->cursor;
  if (start == p->end) return sxs_wait_or_fail(p, message);
  if (!is_name_start_byte(static_cast<unsigned char>(*start))) return sxs_fail(p, message);
  const char *q = start + (p->scan_resume ? p->scan_resume : 1);
  while (q < p->end && is_name_byte(static_cast<unsigned char>(*q))) ++q;
  *length = static_cast<size_t>(q - start);
  if (q == p->end && !p->is_final) {
    p->scan_resume = *length;
    p->scan_resume_set = 1;
    return SxsStep::kWait;
  }
  return SxsStep::kNext;
}

int sxs_dispatch(QuorvelSaxParser *p, int is_final) {
  p->is_final = is_final ? 1 : 0;
  for (;;) {
    // The end of an entity's replacement text: the input it interrupted
    // goes on (the text holds whole constructs only).
    if (p->entity_depth && p->cursor == p->end) {
      const SxsEntityFrame &frame = p->entity_frames[--p->entity_depth];
      p->cursor = frame.resume;
      p->end = frame.end;
      p->line = frame.line;
      p->column = frame.column;
      continue;
    }
    if (p->state == SXS_PROLOG && p->depth == 0 && p->cursor == p->end && p->is_final) {
      if (!p->ended) {
        p->ended = 1;
        if (p->handlers && p->handlers->end_document) p->handlers->end_document(p->user_data);
      }
      p->state = SXS_DONE;
      return 0;
    }
    if (p->state == SXS_DONE || p->state == SXS_HELD) return 0;
    if (p->state == SXS_ERROR) return -1;
    const char *before = p->cursor;
    const uint32_t state = p->state;
    const uint32_t entity_depth = p->entity_depth;
    p->scan_resume_set = 0;
    if (p->track_events) sxs_mark_event(p);
    const SxsStep step = run_step(p);
    if (p->track_events) sxs_track_step(p, before, entity_depth);
    if (step == SxsStep::kFail) {
      if (p->state == SXS_HELD) return 0;
      if (p->state != SXS_ERROR) sxs_set_error(p, "out of memory");
      return p->state == SXS_HELD ? 0 : -1;
    }
    if (!p->scan_resume_set && (p->cursor != before || p->state != state)) p->scan_resume = 0;
    if (step == SxsStep::kWait) return 0;
    sxs_scratch_recycle_when_grown(p);
  }
}

namespace {

// Reports the start of the document on the first feed; false when the
// parser has already stopped (result in *result).
bool begin_feed(QuorvelSaxParser *p, int *result) {
  if (!p->started) {
    p->started = 1;
    if (p->handlers && p->handlers->start_document) p->handlers->start_document(p->user_data);
  }
  *result = p->state == SXS_ERROR ? -1 : 0;
  return p->state != SXS_ERROR && p->state != SXS_DONE;
}

// How much of a new piece the retained bytes get when `taken` bytes of it
// did not yet end the construct they hold: up to the first '<' past
// max(2 * taken, taken + 1) bytes, so that what they get grows
// geometrically and no text run is cut; the whole piece when no '<' is
// there.
size_t bridge_end(const char *data, size_t length, size_t taken) {
  const size_t from = 2 * taken > taken + 1 ? 2 * taken : taken + 1;
  if (from >= length) return length;
  const void *lt = std::memchr(data + from, '<', length - from);
  return lt ? static_cast<size_t>(static_cast<const char *>(lt) - data) : length;
}

// True once the tokenizer reads no more input.
bool stopped(const QuorvelSaxParser *p) {
  return p->state == SXS_ERROR || p->state == SXS_DONE || p->state == SXS_HELD;
}

// Ends a feed: keeps what the dispatcher left unconsumed for the next one.
int end_feed(QuorvelSaxParser *p, int result) {
  const size_t left = stopped(p) ? 0 : static_cast<size_t>(p->end - p->cursor);
  if (!retain(p, p->cursor, left)) {
    sxs_set_error(p, "out of memory");
    return -1;
  }
  p->cursor = p->end = nullptr;
  return result;
}

// Hands a piece to the tokenizer.
int tokenize_piece(QuorvelSaxParser *p, const char *data, size_t length, int is_final) {
  // Bytes retained from the last piece end inside a construct: they get as
  // few bytes of this piece as it takes to end it, and the rest of the
  // piece is read where it lies (not copied after them).
  size_t taken = 0;
  while (p->input_length != 0) {
    const size_t upto = bridge_end(data, length, taken);
    if (!append_input(p, data + taken, upto - taken)) {
      sxs_set_error(p, "out of memory");
      return -1;
    }
    taken = upto;
    p->cursor = p->input;
    p->end = p->input + p->input_length;
    const bool whole = taken == length;
    const int result = sxs_dispatch(p, whole ? is_final : 0);
    if (whole || stopped(p)) return end_feed(p, result);
    // Where this piece starts in the retained bytes.
    const size_t piece_start = p->input_length - taken;
    const size_t consumed = static_cast<size_t>(p->cursor - p->input);
    if (consumed >= piece_start) {
      p->input_length = 0;
      taken = consumed - piece_start;
      break;
    }
    if (!retain(p, p->cursor, static_cast<size_t>(p->end - p->cursor))) {
      sxs_set_error(p, "out of memory");
      return -1;
    }
  }
  p->cursor = data + taken;
  p->end = data + length;
  return end_feed(p, sxs_dispatch(p, is_final));
}

// A piece the check holds whole, behind retained bytes it still holds in
// part: the piece joins the retained bytes, of which the tokenizer reads
// the first `passed` (those the check has passed).
int tokenize_retained(QuorvelSaxParser *p, const char *data, size_t length, uint64_t passed) {
  if (!append_input(p, data, length)) {
    sxs_set_error(p, "out of memory");
    return -1;
  }
  p->cursor = p->input;
  p->end = p->input + passed;
  const int result = sxs_dispatch(p, 0);
  const char *input_end = p->input + p->input_length;
  if (!retain(p, p->cursor, stopped(p) ? 0 : static_cast<size_t>(input_end - p->cursor))) {
    sxs_set_error(p, "out of memory");
    return -1;
  }
  p->cursor = p->end = nullptr;
  return result;
}

// A piece for the check alone while the tokenizer holds its error: the
// check's error when it finds one, the held error once it passes the end.
int feed_held(QuorvelSaxParser *p, uint64_t offset, const char *data, size_t length, int is_final) {
  size_t usable = length;
  if (!sxs_check_piece(p, offset, data, length, is_final, &usable)) {
    sxs_report_check_error(p);
    return -1;
  }
  if (!is_final) return 0;
  sxs_report_held_error(p);
  return -1;
}

}  // namespace

int quorvel_sax_streaming_feed(QuorvelSaxParser *p, const char *data, size_t length, int is_final) {
  int result = 0;
  if (!begin_feed(p, &result)) return result;
  const uint64_t offset = p->fed_offset;
  p->fed_offset += length;
  if (p->state == SXS_HELD) return feed_held(p, offset, data, length, is_final);
  size_t usable = length;
  const bool clean = sxs_check_piece(p, offset, data, length, is_final, &usable);
  if (clean && usable == length) return tokenize_piece(p, data, length, is_final);
  // The tokenizer reads up to the check's error, or up to the end of what
  // it has passed; the bytes after wait, after what the tokenizer left.
  const uint64_t readable = sxs_check_readable(p);
  if (readable < offset) {
    result = tokenize_retained(p, data, length, readable - (offset - p->input_length));
  } else {
    result = tokenize_piece(p, data, usable, 0);
    if (!stopped(p) && !append_input(p, data + usable, length - usable)) {
      sxs_set_error(p, "out of memory");
      return -1;
    }
  }
  if (clean) return result;
  // The events before the error are reported, then the error.
  sxs_report_check_error(p);
  return -1;
}

int sxs_feed_in_place(QuorvelSaxParser *p, const char *data, size_t length, int is_final, size_t *consumed) {
  *consumed = 0;
  int result = 0;
  if (!begin_feed(p, &result)) return result;
  if (p->state == SXS_HELD) {
    *consumed = length;
    const uint64_t offset = p->fed_offset;
    p->fed_offset += length;
    return feed_held(p, offset, data, length, is_final);
  }
  size_t usable = length;
  const bool clean = sxs_check_piece(p, p->fed_offset, data, length, is_final, &usable);
  p->cursor = data;
  p->end = data + usable;
  result = sxs_dispatch(p, clean ? is_final : 0);
  if (!clean) {
    sxs_report_check_error(p);
    result = -1;
  }
  *consumed = stopped(p) ? length : static_cast<size_t>(p->cursor - data);
  p->fed_offset += *consumed;
  p->cursor = p->end = nullptr;
  return result;
}
