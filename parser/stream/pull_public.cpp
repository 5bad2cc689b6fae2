// The pull interface: pull objects over buffers and files, the next event
// and the attributes of the current one.
#include <cstring>

#include "core/alloc.h"
#include "parser/file_input.h"
#include "parser/stream/pull.h"
#include "parser/stream/sax_parser.h"

namespace {

QuorvelPull *make_pull(unsigned skip_flags, bool one_shot) {
  auto *p = static_cast<QuorvelPull *>(qv::rt_calloc(1, sizeof(QuorvelPull)));
  if (!p) return nullptr;
  pull_install_handlers(p);
  p->parser = quorvel_sax_parser_create(&p->handlers, p);
  if (!p->parser) {
    qv::rt_free(p);
    return nullptr;
  }
  quorvel_sax_parser_set_one_shot(p->parser, one_shot);
  if (skip_flags) quorvel_sax_parser_set_skip_flags(p->parser, skip_flags);
  return p;
}

// Feeds the tokenizer until an event is queued or the input is used up.
void fill(QuorvelPull *p) {
  while (pull_queue_empty(p) && !p->exhausted && !p->error) {
    int result;
    if (p->file) {
      const size_t n = std::fread(p->read_buffer, 1, sizeof p->read_buffer, p->file);
      const bool last = n < sizeof p->read_buffer;
      if (last) p->exhausted = 1;
      result = quorvel_sax_streaming_feed(p->parser, p->read_buffer, n, last ? 1 : 0);
      // Every string of the queued events is a copy, so the tokenizer's
      // scratch memory can serve the next piece.
      sxs_scratch_recycle(p->parser);
    } else {
      result = quorvel_sax_streaming_feed(p->parser, p->text + p->consumed, p->length - p->consumed, 1);
      p->consumed = p->length;
      p->exhausted = 1;
    }
    if (result != 0) break;
  }
}

bool current_is_start(const QuorvelPull *p) { return p && p->current.kind == 0 && p->current.name; }

}  // namespace

extern "C" {

QuorvelPull *quorvel_pull_new_flags(const char *text, size_t len, unsigned skip_flags) {
  if (!text || len == 0) return nullptr;
  QuorvelPull *p = make_pull(skip_flags, true);
  if (!p) return nullptr;
  p->text = text;
  p->length = len;
  return p;
}

QuorvelPull *quorvel_pull_new(const char *text, size_t len) { return quorvel_pull_new_flags(text, len, 0); }

QuorvelPull *quorvel_pull_new_file_flags(const char *path, unsigned skip_flags) {
  if (!path || !*path) return nullptr;
  FILE *file = qv::open_input_file(path);
  if (!file) return nullptr;
  QuorvelPull *p = make_pull(skip_flags, false);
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

}  // extern "C"
