// The pull interface: pull objects over buffers and files, the next event
// and the attributes of the current one.
#include <cstring>

#include "core/alloc.h"
#include "parser/file_input.h"
#include "parser/stream/pull.h"
#include "parser/stream/sax_parser.h"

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
  // Pull events carry no line or column, so the tokenizer never counts them.
  quorvel_sax_parser_set_skip_flags(p->parser, skip_flags | kSxsSkipPositions);
  return p;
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
  if (!p->file || p->file_ended) {
    *last = true;
    return true;
  }
  return p->consumed == 0 && p->length == p->block_capacity && p->window_end < p->length;
}

// Moves the bytes not consumed to the front of the file block, grows it
// when they fill it, and reads more after them; false when memory runs out.
bool read_more(QuorvelPull *p) {
  if (p->consumed) {
    std::memmove(p->block, p->block + p->consumed, p->length - p->consumed);
    p->length -= p->consumed;
    p->window_end = p->window_end > p->consumed ? p->window_end - p->consumed : 0;
    p->consumed = 0;
  }
  if (p->length == p->block_capacity) {
    const size_t capacity = p->block_capacity ? p->block_capacity * 2 : kPullFileBlock;
    void *grown = sxs_grow_block(p->block, p->length, capacity);
    if (!grown) return false;
    p->block = static_cast<char *>(grown);
    p->block_capacity = capacity;
    p->text = p->block;
  }
  const size_t wanted = p->block_capacity - p->length;
  const size_t n = std::fread(p->block + p->length, 1, wanted, p->file);
  p->length += n;
  // A file that cannot be read further ends there.
  if (n < wanted) p->file_ended = 1;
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
    const int result =
        sxs_feed_in_place(p->parser, p->text + p->consumed, end - p->consumed, last ? 1 : 0, &consumed);
    p->consumed += consumed;
    if (result != 0) break;
  }
}

bool current_is_start(const QuorvelPull *p) { return p && p->current.kind == 0 && p->current.name; }

}  // namespace

extern "C" {

QuorvelPull *quorvel_pull_new_flags(const char *text, size_t len, unsigned skip_flags) {
  if (!text || len == 0) return nullptr;
  QuorvelPull *p = make_pull(skip_flags);
  if (!p) return nullptr;
  // The events are made window by window as they are taken, long after
  // this call; callers may release their buffer as soon as the first event
  // is out, so the pull object reads its own copy.
  p->block = static_cast<char *>(qv::hook_alloc(len));
  if (!p->block) {
    quorvel_pull_free(p);
    return nullptr;
  }
  std::memcpy(p->block, text, len);
  p->text = p->block;
  p->length = len;
  return p;
}

QuorvelPull *quorvel_pull_new(const char *text, size_t len) { return quorvel_pull_new_flags(text, len, 0); }

QuorvelPull *quorvel_pull_new_file_flags(const char *path, unsigned skip_flags) {
  if (!path || !*path) return nullptr;
  FILE *file = qv::open_input_file(path);
  if (!file) return nullptr;
  QuorvelPull *p = make_pull(skip_flags);
  if (!p) {
    std::fclose(file);
    return nullptr;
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
  if (pull_queue_empty(p)) return nullptr;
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

void quorvel_pull_error_position(QuorvelPull *p, int *line, int *column) {
  if (line) *line = p ? p->error_line : 0;
  if (column) *column = p ? p->error_column : 0;
}

}  // extern "C"
