// The pull interface: pull objects over buffers and files, the next event
// and the attributes of the current one.
#include <cstring>

#include <new>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/file_input.h"
#include "parser/stream/pull.h"
#include "parser/stream/sax_parser.h"
#include "parser/stream/stream_decoder.h"

namespace {

// Buffers and files alike are read window by window from memory that
// stays in place while the events of a window are taken, so the
// tokenizer runs in one-shot mode and events borrow its strings.
QuorvelPull *make_pull(unsigned skip_flags) {
  auto *p = static_cast<QuorvelPull *>(qv::rt_calloc(1, sizeof(QuorvelPull)));
  if (!p) return nullptr;
  pull_install_handlers(p);
  p->parser = quorvel_sax_parser_create(&p->handlers, p);
  if (!p->parser) {
    qv::rt_free(p);
    return nullptr;
  }
  quorvel_sax_parser_set_one_shot(p->parser, 1);
  // The pull object counts the lines and columns of its events itself.
  quorvel_sax_parser_set_skip_flags(p->parser, skip_flags | kSxsSkipPositions);
  p->line = p->column = 1;
  p->at_start = 1;
  p->no_positions = (skip_flags & QUORVEL_PARSE_NO_POSITIONS) ? 1 : 0;
  void *block = qv::rt_alloc(sizeof(qv::StreamDecoder));
  if (!block) {
    quorvel_pull_free(p);
    return nullptr;
  }
  p->decoder = new (block) qv::StreamDecoder();
  return p;
}

// NULL or empty text: the call says so.
bool refused(const char *text, size_t len) {
  if (text && len) return false;
  qv::set_last_error(text ? 1 : 0, text ? 1 : 0, text ? "empty document" : "no text to parse (NULL)");
  return true;
}

// The parser could not be made: the call says so.
QuorvelPull *no_memory() {
  qv::set_last_error(0, 0, "out of memory");
  return nullptr;
}

// The end of the next window when one can be fed: the first '<' at least
// kPullWindow bytes past the last window's end, else the end of the input.
// Text runs end at a '<', so no characters event is cut by a window. File
// input without such a '<' reads more first, unless the block is full of
// bytes not yet fed (a text longer than the block): those go as they are.
bool next_window(const QuorvelPull *p, size_t *end, bool *last) {
  const size_t from = p->window_end > p->consumed ? p->window_end : p->consumed;
  *last = false;
  if (p->length - from > kPullWindow) {
    const char *start = p->text + from + kPullWindow;
    if (const void *lt = std::memchr(start, '<', p->length - from - kPullWindow)) {
      *end = static_cast<size_t>(static_cast<const char *>(lt) - p->text);
      return true;
    }
  }
  *end = p->length;
  if ((!p->file && !p->source) || p->file_ended) {
    *last = true;
    return true;
  }
  return p->consumed == 0 && p->length >= kPullFileBlock && p->window_end < p->length;
}

// A caller's buffer found UTF-8 by its first piece is read where it lies
// from then on: the text the decoder made of the piece is the piece itself
// (less a byte-order mark), and the rest of the buffer follows it.
bool read_in_place(QuorvelPull *p, const char *piece, size_t n) {
  const char *made = p->decoder->text();
  const size_t length = p->decoder->length();
  if (p->source_read != n || p->input_failed || !p->decoder->passes_through() || !made || made < piece ||
      made + length != piece + n)
    return false;
  p->text = made;
  p->length = p->source_length - static_cast<size_t>(made - p->source);
  p->source = nullptr;
  p->file_ended = 1;
  return true;
}

// Moves the bytes not consumed to the front of the file block, grows it
// when they fill it, and reads more after them; false when memory runs out.
bool read_more(QuorvelPull *p) {
  if (p->consumed) {
    pull_positions_drop(p, p->consumed);
    std::memmove(p->block, p->block + p->consumed, p->length - p->consumed);
    p->length -= p->consumed;
    p->window_end = p->window_end > p->consumed ? p->window_end - p->consumed : 0;
    p->consumed = 0;
  }
  const char *piece = nullptr;
  size_t n = 0;
  if (p->file) {
    if (!p->raw) {
      p->raw = static_cast<char *>(qv::hook_alloc(kPullFileRead));
      if (!p->raw) return false;
    }
    n = std::fread(p->raw, 1, kPullFileRead, p->file);
    piece = p->raw;
    // A file that cannot be read further ends there.
    if (n < kPullFileRead) p->file_ended = 1;
  } else {
    piece = p->source + p->source_read;
    n = p->source_length - p->source_read < kPullFileRead ? p->source_length - p->source_read : kPullFileRead;
    p->source_read += n;
    if (p->source_read == p->source_length) p->file_ended = 1;
  }
  if (!p->decoder->feed(piece, n, p->file_ended != 0)) {
    p->file_ended = 1;
    p->input_failed = 1;
  }
  if (p->source && read_in_place(p, piece, n)) return true;
  const size_t made = p->decoder->length();
  if (p->length + made > p->block_capacity || !p->block) {
    size_t capacity = p->block_capacity ? p->block_capacity : kPullFileBlock;
    while (capacity < p->length + made) capacity *= 2;
    void *grown = sxs_grow_block(p->block, p->length, capacity);
    if (!grown) return false;
    p->block = static_cast<char *>(grown);
    p->block_capacity = capacity;
    p->text = p->block;
  }
  if (made) std::memcpy(p->block + p->length, p->decoder->text(), made);
  p->length += made;
  return true;
}

// Feeds the tokenizer until an event is queued or the input is used up.
void fill(QuorvelPull *p) {
  while (pull_queue_empty(p) && !p->exhausted && !p->error) {
    // Every queued event has been taken, so the strings of the events
    // handed out so far are done with and scratch memory serves the next
    // window.
    sxs_scratch_recycle(p->parser);
    size_t end = 0;
    bool last = false;
    if (!next_window(p, &end, &last)) {
      if (!read_more(p)) sxs_set_error(p->parser, "out of memory");  // queues the error event
      continue;
    }
    if (last) p->exhausted = 1;
    p->window_end = end;
    size_t consumed = 0;
    // Text made before an encoding error is read, then the error reported.
    const int final = last && !p->input_failed ? 1 : 0;
    const int result = sxs_feed_in_place(p->parser, p->text + p->consumed, end - p->consumed, final, &consumed);
    p->consumed += consumed;
    if (result != 0) break;
    if (last && p->input_failed)
      sxs_report_input_error(p->parser, p->decoder->message(), p->decoder->line(), p->decoder->column());
  }
}

bool current_is_start(const QuorvelPull *p) { return p && p->current.kind == QUORVEL_PULL_START_ELEMENT && p->current.name; }

}  // namespace

extern "C" {

QuorvelPull *quorvel_pull_new_flags(const char *text, size_t len, unsigned skip_flags) {
  if (refused(text, len)) return nullptr;
  QuorvelPull *p = make_pull(skip_flags);
  if (!p) return no_memory();
  // The events are made window by window as they are taken, long after
  // this call; callers may release their buffer as soon as the first event
  // is out, so the pull object reads its own copy, made UTF-8.
  if (!p->decoder->feed(text, len, true)) p->input_failed = 1;
  const size_t made = p->decoder->length();
  p->block = static_cast<char *>(qv::hook_alloc(made ? made : 1));
  if (!p->block) {
    quorvel_pull_free(p);
    return no_memory();
  }
  if (made) std::memcpy(p->block, p->decoder->text(), made);
  p->text = p->block;
  p->length = made;
  return p;
}

QuorvelPull *quorvel_pull_new(const char *text, size_t len) { return quorvel_pull_new_flags(text, len, 0); }

QuorvelPull *quorvel_pull_new_in_place(const char *text, size_t len, unsigned skip_flags) {
  if (refused(text, len)) return nullptr;
  QuorvelPull *p = make_pull(skip_flags);
  if (!p) return no_memory();
  p->source = text;
  p->source_length = len;
  return p;
}

QuorvelPull *quorvel_pull_new_file_flags(const char *path, unsigned skip_flags) {
  if (!path) {
    qv::set_last_error(0, 0, "no file to parse (NULL path)");
    return nullptr;
  }
  FILE *file = qv::open_input_file(path);
  if (!file) return nullptr;
  QuorvelPull *p = make_pull(skip_flags);
  if (!p) {
    std::fclose(file);
    return no_memory();
  }
  p->file = file;
  return p;
}

QuorvelPull *quorvel_pull_new_file(const char *path) { return quorvel_pull_new_file_flags(path, 0); }

QuorvelPullEvent *quorvel_pull_next(QuorvelPull *p) {
  if (!p) return nullptr;
  if (p->current_from_batch) {
    std::memset(static_cast<void *>(&p->current), 0, sizeof p->current);
    p->current_from_batch = 0;
  }
  fill(p);
  if (pull_queue_empty(p)) {
    if (!p->out_of_memory || p->out_of_memory_reported) return nullptr;
    // The error event itself found no room: it is made in place.
    p->out_of_memory_reported = 1;
    pull_event_release(&p->current);
    p->current.kind = QUORVEL_PULL_ERROR;
    p->current.value = qv::rt_strdup("out of memory");
    p->current.value_len = p->current.value ? std::strlen(p->current.value) : 0;
    p->current.line = p->error_line;
    p->current.column = p->error_column;
    return &p->current;
  }
  pull_event_release(&p->current);
  p->current = p->ring[p->head];
  std::memset(static_cast<void *>(&p->ring[p->head]), 0, sizeof(QuorvelPullEvent));
  p->head = (p->head + 1) & (p->capacity - 1);
  return &p->current;
}

size_t quorvel_pull_attr_count(QuorvelPull *p) { return current_is_start(p) ? p->current.attr_count : 0; }

const char *quorvel_pull_attr_name(QuorvelPull *p, size_t i) {
  if (!current_is_start(p) || i >= p->current.attr_count || !p->current.attrs) return nullptr;
  return p->current.attrs[2 * i];
}

const char *quorvel_pull_attr_value(QuorvelPull *p, size_t i) {
  if (!current_is_start(p) || i >= p->current.attr_count || !p->current.attrs) return nullptr;
  return p->current.attrs[2 * i + 1];
}

size_t quorvel_pull_attrs(QuorvelPull *p, const char **out, size_t max) {
  if (!current_is_start(p) || !p->current.attrs) return 0;
  const size_t count = p->current.attr_count;
  for (size_t i = 0; out && i < count && i < max; ++i) {
    out[2 * i] = p->current.attrs[2 * i];
    out[2 * i + 1] = p->current.attrs[2 * i + 1];
  }
  return count;
}

void quorvel_pull_free(QuorvelPull *p) {
  if (!p) return;
  if (p->file) std::fclose(p->file);
  qv::hook_free(p->block);
  qv::hook_free(p->raw);
  if (p->decoder) {
    p->decoder->~StreamDecoder();
    qv::rt_free(p->decoder);
  }
  quorvel_sax_parser_free(p->parser);
  if (!p->current_from_batch) pull_event_release(&p->current);
  for (PullBatchChunk *chunk = p->batch_chunks; chunk;) {
    PullBatchChunk *next = chunk->next;
    qv::rt_free(chunk);
    chunk = next;
  }
  qv::rt_free(static_cast<void *>(p->batch_attrs));
  for (size_t i = p->head; p->capacity && i != p->tail; i = (i + 1) % p->capacity) pull_event_release(&p->ring[i]);
  qv::rt_free(p->ring);
  qv::rt_free(p);
}

void quorvel_pull_position(QuorvelPull *p, int *line, int *column) {
  const bool have = p && !p->current_from_batch;
  if (line) *line = have ? p->current.line : 0;
  if (column) *column = have ? p->current.column : 0;
}

void quorvel_pull_error_position(QuorvelPull *p, int *line, int *column) {
  if (line) *line = p ? p->error_line : 0;
  if (column) *column = p ? p->error_column : 0;
}

}  // extern "C"
