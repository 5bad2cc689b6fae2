// Scratch memory of the push tokenizer: NUL-terminated copies of the
// strings handed to handlers, packed into chunks of growing size.
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/stream/sax_parser.h"

namespace {

constexpr size_t kFirstChunk = 256;

}  // namespace

namespace {

// A chunk of `capacity` bytes appended at the tail; NULL when memory runs out.
SxsScratchChunk *add_chunk(QuorvelSaxParser *p, size_t capacity) {
  auto *chunk = static_cast<SxsScratchChunk *>(qv::hook_alloc(sizeof(SxsScratchChunk) + capacity));
  if (!chunk) return nullptr;
  chunk->next = nullptr;
  chunk->capacity = capacity;
  chunk->used = 0;
  if (p->scratch_tail)
    p->scratch_tail->next = chunk;
  else
    p->scratch_head = chunk;
  p->scratch_tail = chunk;
  return chunk;
}

// `size` bytes at the tail chunk from an offset rounded up to `align` (a
// power of two), growing the chunks by doubling; NULL when memory runs out.
char *reserve(QuorvelSaxParser *p, size_t size, size_t align) {
  SxsScratchChunk *tail = p->scratch_tail;
  size_t at = tail ? (tail->used + align - 1) & ~(align - 1) : 0;
  if (!tail || at > tail->capacity || tail->capacity - at < size) {
    size_t capacity = tail ? tail->capacity * 2 : kFirstChunk;
    while (capacity < size) {
      if (capacity > SIZE_MAX / 4) return nullptr;
      capacity *= 2;
    }
    if (!(tail = add_chunk(p, capacity))) return nullptr;
    at = 0;
  }
  tail->used = at + size;
  return tail->bytes + at;
}

// Moves a live string into `keep`, which has room for it.
void move_into(SxsScratchChunk *keep, const char **text) {
  const size_t size = std::strlen(*text) + 1;
  char *copy = keep->bytes + keep->used;
  std::memcpy(copy, *text, size);
  keep->used += size;
  *text = copy;
}

}  // namespace

char *sxs_scratch_append(QuorvelSaxParser *p, const char *bytes, size_t length) {
  char *copy = reserve(p, length + 1, 1);
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  return copy;
}

const char **sxs_scratch_pointers(QuorvelSaxParser *p, size_t count) {
  if (count > SIZE_MAX / sizeof(const char *)) return nullptr;
  return reinterpret_cast<const char **>(reserve(p, count * sizeof(const char *), alignof(const char *)));
}

void sxs_scratch_free(QuorvelSaxParser *p) {
  SxsScratchChunk *chunk = p->scratch_head;
  while (chunk) {
    SxsScratchChunk *next = chunk->next;
    qv::hook_free(chunk);
    chunk = next;
  }
  p->scratch_head = p->scratch_tail = nullptr;
}

void sxs_scratch_recycle_when_grown(QuorvelSaxParser *p) {
  constexpr size_t kRecycleAbove = 16u << 10;
  const SxsScratchChunk *head = p->scratch_head;
  if (!p->recycle_scratch || p->one_shot || !head) return;
  if (head->next || head->used > kRecycleAbove) sxs_scratch_recycle(p);
}

void sxs_scratch_recycle(QuorvelSaxParser *p) {
  // Inside a start tag the names and values read so far sit in scratch
  // until the tag ends.
  if (p->pending_name) return;
  if (p->state >= SXS_ELEMENT_NAME && p->state <= SXS_ATTR_VALUE) return;
  if (!p->scratch_head) return;
  // What outlives the recycling: the namespace declarations of the open
  // elements (for the end of their prefix mappings) and, in one-shot
  // mode, their names.
  size_t live = 0;
  size_t total = 0;
  for (const SxsScratchChunk *chunk = p->scratch_head; chunk; chunk = chunk->next) total += chunk->capacity;
  for (size_t f = 0; f < p->depth; ++f) {
    const SxsFrame &frame = sxs_frame(p, f);
    if (p->one_shot) live += frame.name_length + 1;
    for (size_t i = 0; i < 2 * frame.pair_count; ++i) live += std::strlen(frame.attrs[i]) + 1;
  }
  if (live == 0 && !p->scratch_head->next) {
    p->scratch_head->used = 0;
    return;
  }
  // One chunk as large as all of them together, so that the next round
  // of strings fits without growing again.
  SxsScratchChunk *old = p->scratch_head;
  p->scratch_head = p->scratch_tail = nullptr;
  SxsScratchChunk *keep = add_chunk(p, total > live ? total : live);
  if (!keep) {
    p->scratch_head = old;  // nothing is recycled this time
    for (p->scratch_tail = old; p->scratch_tail->next;) p->scratch_tail = p->scratch_tail->next;
    return;
  }
  for (size_t f = 0; f < p->depth; ++f) {
    SxsFrame &frame = sxs_frame(p, f);
    if (p->one_shot) move_into(keep, &frame.name);
    for (size_t i = 0; i < 2 * frame.pair_count; ++i) move_into(keep, &frame.attrs[i]);
  }
  while (old) {
    SxsScratchChunk *next = old->next;
    qv::hook_free(old);
    old = next;
  }
}

void *sxs_grow_block(void *block, size_t used, size_t new_size) {
  void *grown = qv::hook_alloc(new_size);
  if (!grown) return nullptr;
  if (used) std::memcpy(grown, block, used);
  qv::hook_free(block);
  return grown;
}
