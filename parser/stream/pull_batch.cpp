// Pull batches: several events at once, their strings copied into chunks
// that the next batch reuses.
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/stream/pull.h"

namespace {

// Drains up to a caller's count of events from quorvel_pull_next and copies their strings into a
// list of chunks owned by the pull object, because a borrowed string lasts only until the
// tokenizer's scratch is recycled for the next window. Chunks are rewound rather than freed, so
// items stay readable until the next batch call. Attribute pairs are kept only for the last start
// element that had some, which then stands in as the current event.
constexpr size_t kFirstBatchChunk = 256;
constexpr size_t kFirstBatchAttrs = 8;

// Copies text into the batch chunks from *chunk on, appending a chunk when
// none has room; NULL when memory runs out.
const char *batch_copy(QuorvelPull *p, PullBatchChunk **chunk, const char *text) {
  const size_t size = std::strlen(text) + 1;
  // Chunks passed over are not revisited in this batch; the walk stops on the last one so that a
  // new chunk can be linked behind it.
  while (*chunk && (*chunk)->capacity - (*chunk)->used < size) {
    if (!(*chunk)->next) break;
    *chunk = (*chunk)->next;
  }
  if (!*chunk || (*chunk)->capacity - (*chunk)->used < size) {
    // Doubles until the string fits: 300 characters need 301 bytes, so the chunk gets 512.
    // Existing chunks are never resized, as items already point into them.
    size_t capacity = kFirstBatchChunk;
    while (capacity < size) capacity *= 2;
    auto *fresh = static_cast<PullBatchChunk *>(qv::rt_alloc(sizeof(PullBatchChunk) + capacity));
    if (!fresh) return nullptr;
    fresh->next = nullptr;
    fresh->capacity = capacity;
    fresh->used = 0;
    if (*chunk)
      (*chunk)->next = fresh;
    else
      p->batch_chunks = fresh;
    *chunk = fresh;
  }
  char *copy = (*chunk)->bytes + (*chunk)->used;
  std::memcpy(copy, text, size);
  (*chunk)->used += size;
  return copy;
}

// Copies the attributes of a start element into the batch array; false
// when memory runs out.
bool copy_batch_attrs(QuorvelPull *p, PullBatchChunk **chunk, const QuorvelPullEvent *event) {
  // Names and values alternate, with a closing NULL: 4 pairs need 9 slots, so a first array of 8
  // becomes 16.
  const size_t slots = 2 * event->attr_count + 1;
  if (p->batch_attr_capacity < slots) {
    size_t capacity = p->batch_attr_capacity ? p->batch_attr_capacity : kFirstBatchAttrs;
    while (capacity < slots) capacity *= 2;
    void *grown = qv::rt_realloc(static_cast<void *>(p->batch_attrs), capacity * sizeof(const char *));
    if (!grown) return false;
    p->batch_attrs = static_cast<const char **>(grown);
    p->batch_attr_capacity = capacity;
  }
  for (size_t i = 0; i < 2 * event->attr_count; ++i) {
    const char *copy = batch_copy(p, chunk, event->attrs[i] ? event->attrs[i] : "");
    if (!copy) return false;
    p->batch_attrs[i] = copy;
  }
  p->batch_attrs[2 * event->attr_count] = nullptr;
  return true;
}

}  // namespace

extern "C" size_t quorvel_pull_next_batch(QuorvelPull *p, QuorvelPullBatchItem *items, size_t max) {
  if (!p || !items || max == 0) return 0;
  // Cleared, not released: these strings lie inside chunks, and pull_event_release would free each
  // one singly.
  if (p->current_from_batch) {
    std::memset(static_cast<void *>(&p->current), 0, sizeof p->current);
    p->current_from_batch = 0;
  }
  for (PullBatchChunk *chunk = p->batch_chunks; chunk; chunk = chunk->next) chunk->used = 0;
  PullBatchChunk *chunk = p->batch_chunks;
  const char *last_name = nullptr;
  size_t last_pairs = 0;
  size_t filled = 0;
  while (filled < max) {
    const QuorvelPullEvent *event = quorvel_pull_next(p);
    if (!event) break;
    QuorvelPullBatchItem item{event->kind, nullptr, nullptr, event->value_len};
    if (event->name && !(item.name = batch_copy(p, &chunk, event->name))) break;
    if (event->value && !(item.value = batch_copy(p, &chunk, event->value))) break;
    if (event->kind == QUORVEL_PULL_START_ELEMENT && event->attr_count) {
      if (copy_batch_attrs(p, &chunk, event)) {
        last_name = item.name;
        last_pairs = event->attr_count;
      } else {
        last_name = nullptr;  // the array no longer holds the earlier element's pairs
      }
    }
    items[filled++] = item;
  }
  // Releasing first frees what the last event owned and zeroes its borrowed flag; the attribute
  // accessors then read the batch's copies.
  if (last_name) {
    pull_event_release(&p->current);
    p->current.kind = QUORVEL_PULL_START_ELEMENT;
    p->current.name = last_name;
    p->current.attrs = p->batch_attrs;
    p->current.attr_count = last_pairs;
    p->batch_pair_count = last_pairs;
    p->current_from_batch = 1;
  }
  return filled;
}
