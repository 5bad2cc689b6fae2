// The queueing handlers of the pull parser: each tokenizer event becomes a
// QuorvelPullEvent at the tail of a ring that grows by doubling. Events of
// a buffer borrow every string and attribute array from the tokenizer's
// scratch memory, which the pull object recycles once the queue is empty.
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/stream/pull.h"
#include "parser/stream/sax_parser.h"

namespace {

constexpr size_t kFirstRing = 32;

QuorvelPull &pull_of(void *user) { return *static_cast<QuorvelPull *>(user); }

bool borrowing(const QuorvelPull &p) { return p.parser && p.parser->one_shot; }

// Memory ran out for an event or a part of it: the stream stops there with
// an error, as at a fault of the input, rather than going on without it.
void queue_lose(QuorvelPull &p) {
  if (p.out_of_memory) return;
  p.out_of_memory = 1;
  if (p.parser && !p.parser->error_flag) sxs_set_error(p.parser, "out of memory");
}

// A slot at the tail, zeroed; NULL (the event is dropped) when the ring is
// full and cannot grow, or after memory ran out. Capacities are powers of
// two.
QuorvelPullEvent *push(QuorvelPull &p, int32_t kind) {
  // Once memory has run out the stream ends with the error event: what the
  // tokenizer still reports in the step it was in goes nowhere.
  if (p.out_of_memory && kind != QUORVEL_PULL_ERROR) return nullptr;
  const size_t mask = p.capacity - 1;
  const size_t count = p.capacity ? (p.tail - p.head) & mask : 0;
  if (!p.capacity || count == mask) {
    const size_t capacity = p.capacity ? p.capacity * 2 : kFirstRing;
    if (p.head + count <= p.capacity) {
      // Not wrapped: the block grows in place or is moved by the
      // allocator, and the events keep their slots.
      void *grown = qv::rt_realloc(p.ring, capacity * sizeof(QuorvelPullEvent));
      if (!grown) {
        queue_lose(p);
        return nullptr;
      }
      p.ring = static_cast<QuorvelPullEvent *>(grown);
      p.tail = p.head + count;
    } else {
      auto *ring = static_cast<QuorvelPullEvent *>(qv::rt_alloc(capacity * sizeof(QuorvelPullEvent)));
      if (!ring) {
        queue_lose(p);
        return nullptr;
      }
      // The queued events in order: from the head to the end of the old
      // ring, then what wrapped around to its start.
      const size_t first = p.capacity - p.head;
      std::memcpy(static_cast<void *>(ring), p.ring + p.head, first * sizeof(QuorvelPullEvent));
      std::memcpy(static_cast<void *>(ring + first), p.ring, (count - first) * sizeof(QuorvelPullEvent));
      qv::rt_free(p.ring);
      p.ring = ring;
      p.head = 0;
      p.tail = count;
    }
    p.capacity = capacity;
  }
  QuorvelPullEvent *event = &p.ring[p.tail];
  *event = QuorvelPullEvent{};
  event->kind = kind;
  p.tail = (p.tail + 1) & (p.capacity - 1);
  if (kind != QUORVEL_PULL_ERROR) pull_stamp_position(&p, event);
  return event;
}

// The event just pushed could not be filled: it leaves the queue, and the
// stream ends in an error there.
void queue_abandon(QuorvelPull &p, QuorvelPullEvent *event) {
  pull_event_release(event);
  p.tail = (p.tail - 1) & (p.capacity - 1);
  queue_lose(p);
}

// A string of a borrowing event is the tokenizer's; otherwise a heap copy
// (NULL when memory runs out).
const char *take(const QuorvelPullEvent *event, const char *text) {
  return event->borrowed ? text : qv::rt_strdup(text);
}

QuorvelPullEvent *push_named(QuorvelPull &p, int32_t kind, const char *name) {
  QuorvelPullEvent *event = push(p, kind);
  if (!event) return nullptr;
  event->borrowed = borrowing(p) ? 1 : 0;
  event->name = take(event, name);
  if (event->name) return event;
  queue_abandon(p, event);
  return nullptr;
}

void set_value(QuorvelPull &p, QuorvelPullEvent *event, const char *value) {
  event->value = take(event, value);
  event->value_len = event->value ? std::strlen(event->value) : 0;
  if (!event->value) queue_abandon(p, event);
}

// The attribute array of a start element: in scratch for a borrowing
// event, else on the heap.
const char **attribute_array(QuorvelPull &p, const QuorvelPullEvent *event, size_t slots) {
  if (event->borrowed) return sxs_scratch_pointers(p.parser, slots);
  return static_cast<const char **>(qv::rt_alloc(slots * sizeof(const char *)));
}

void on_start_element(void *user, const char *name, const char **attrs) {
  QuorvelPull &p = pull_of(user);
  QuorvelPullEvent *event = push_named(p, QUORVEL_PULL_START_ELEMENT, name);
  if (!event) return;
  size_t pairs = 0;
  while (attrs && attrs[2 * pairs]) ++pairs;
  const char **array = attribute_array(p, event, 2 * pairs + 1);
  if (!array) {
    queue_abandon(p, event);
    return;
  }
  event->attrs = array;
  for (size_t i = 0; i < 2 * pairs; ++i) {
    array[i] = take(event, attrs[i] ? attrs[i] : "");
    if (!array[i]) {
      event->attr_count = i / 2;  // the pairs made so far go with it
      if (i % 2) qv::rt_free(const_cast<char *>(array[i - 1]));
      queue_abandon(p, event);
      return;
    }
  }
  array[2 * pairs] = nullptr;
  event->attr_count = pairs;
}

void on_end_element(void *user, const char *name) { push_named(pull_of(user), QUORVEL_PULL_END_ELEMENT, name); }

// Text is handed over unterminated and only for the call: a borrowing
// event keeps a scratch copy, any other a heap copy.
void on_characters(void *user, const char *text, uint64_t length) {
  QuorvelPull &p = pull_of(user);
  QuorvelPullEvent *event = push(p, QUORVEL_PULL_CHARACTERS);
  if (!event) return;
  event->borrowed = borrowing(p) ? 1 : 0;
  const size_t n = static_cast<size_t>(length);
  event->value = event->borrowed ? sxs_scratch_append(p.parser, text, n) : qv::rt_strndup(text, n);
  event->value_len = event->value ? n : 0;
  if (!event->value) queue_abandon(p, event);
}

void on_text_construct(void *user, int32_t kind, const char *text) {
  QuorvelPull &p = pull_of(user);
  QuorvelPullEvent *event = push(p, kind);
  if (!event) return;
  event->borrowed = borrowing(p) ? 1 : 0;
  set_value(p, event, text);
}

void on_pi(void *user, const char *target, const char *data) {
  QuorvelPull &p = pull_of(user);
  QuorvelPullEvent *event = push_named(p, QUORVEL_PULL_PROCESSING_INSTRUCTION, target);
  if (event && data) set_value(p, event, data);
}

void on_start_prefix(void *user, const char *prefix, const char *uri) {
  QuorvelPull &p = pull_of(user);
  QuorvelPullEvent *event = push_named(p, QUORVEL_PULL_START_PREFIX_MAPPING, prefix ? prefix : "");
  if (event) set_value(p, event, uri ? uri : "");
}

void on_end_prefix(void *user, const char *prefix) { push_named(pull_of(user), QUORVEL_PULL_END_PREFIX_MAPPING, prefix ? prefix : ""); }

void on_end_document(void *user) { push(pull_of(user), QUORVEL_PULL_END_DOCUMENT); }

void on_error(void *user, const char *message, int32_t line, int32_t column) {
  QuorvelPull &p = pull_of(user);
  p.error_line = line;
  p.error_column = column;
  // A fatal error stops the feeding; a report the tokenizer goes on after
  // (a redefined attribute) is only queued.
  if (p.parser && p.parser->error_flag) p.error = 1;
  QuorvelPullEvent *event = push(p, QUORVEL_PULL_ERROR);
  if (!event) return;
  if (p.out_of_memory) p.out_of_memory_reported = 1;
  event->line = line;
  event->column = column;
  event->value = qv::rt_strdup(message);
  event->value_len = event->value ? std::strlen(event->value) : 0;
}

}  // namespace

void pull_install_handlers(QuorvelPull *p) {
  p->handlers = QuorvelSaxHandlers{
      nullptr,
      on_end_document,
      on_start_element,
      on_end_element,
      on_characters,
      [](void *user, const char *text) { on_text_construct(user, QUORVEL_PULL_COMMENT, text); },
      [](void *user, const char *text) { on_text_construct(user, QUORVEL_PULL_CDATA, text); },
      on_pi,
      on_start_prefix,
      on_end_prefix,
      on_error,
  };
}

void pull_event_release(QuorvelPullEvent *event) {
  if (!event->borrowed) {
    qv::rt_free(const_cast<char *>(event->name));
    for (size_t i = 0; event->attrs && i < 2 * event->attr_count; ++i) qv::rt_free(const_cast<char *>(event->attrs[i]));
    qv::rt_free(static_cast<void *>(event->attrs));
  }
  // Error texts are the event's own even when it borrows.
  if (!event->borrowed || event->kind == QUORVEL_PULL_ERROR) qv::rt_free(const_cast<char *>(event->value));
  std::memset(static_cast<void *>(event), 0, sizeof *event);
}
