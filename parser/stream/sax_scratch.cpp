// Scratch memory of the push tokenizer: NUL-terminated copies of the
// strings handed to handlers, packed into chunks of growing size.
#include <cstring>

#include "core/alloc.h"
#include "parser/stream/sax_parser.h"

namespace {

constexpr size_t kFirstChunk = 256;

}  // namespace

char *sxs_scratch_append(QuorvelSaxParser *p, const char *bytes, size_t length) {
  SxsScratchChunk *tail = p->scratch_tail;
  if (!tail || tail->capacity - tail->used < length + 1) {
    size_t capacity = tail ? tail->capacity * 2 : kFirstChunk;
    while (capacity < length + 1) {
      if (capacity > SIZE_MAX / 4) return nullptr;
      capacity *= 2;
    }
    auto *chunk = static_cast<SxsScratchChunk *>(qv::hook_alloc(sizeof(SxsScratchChunk) + capacity));
    if (!chunk) return nullptr;
    chunk->next = nullptr;
    chunk->capacity = capacity;
    chunk->used = 0;
    if (tail)
      tail->next = chunk;
    else
      p->scratch_head = chunk;
    p->scratch_tail = tail = chunk;
  }
  char *copy = tail->bytes + tail->used;
  if (length) std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  tail->used += length + 1;
  return copy;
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

void sxs_scratch_recycle(QuorvelSaxParser *p) {
  // Inside a start tag the names and values read so far sit in scratch
  // until the tag ends; one-shot frames name their elements from scratch.
  if (p->one_shot || p->pending_name) return;
  if (p->state >= SXS_ELEMENT_NAME && p->state <= SXS_ATTR_VALUE) return;
  if (!p->scratch_head) return;
  // The namespace declarations of the open elements are still needed (for
  // the end of their prefix mappings): they move to a fresh chunk.
  size_t live = 0;
  for (size_t f = 0; f < p->depth; ++f)
    for (size_t i = 0; i < 2 * p->frames[f].pair_count; ++i) live += std::strlen(p->frames[f].attrs[i]) + 1;
  SxsScratchChunk *keep = nullptr;
  if (live == 0) {
    keep = p->scratch_tail;
  } else {
    const size_t capacity = live > kFirstChunk ? live : kFirstChunk;
    keep = static_cast<SxsScratchChunk *>(qv::hook_alloc(sizeof(SxsScratchChunk) + capacity));
    if (!keep) return;  // nothing is recycled this time
    keep->next = nullptr;
    keep->capacity = capacity;
    keep->used = 0;
    for (size_t f = 0; f < p->depth; ++f) {
      SxsFrame &frame = p->frames[f];
      for (size_t i = 0; i < 2 * frame.pair_count; ++i) {
        const size_t size = std::strlen(frame.attrs[i]) + 1;
        char *copy = keep->bytes + keep->used;
        std::memcpy(copy, frame.attrs[i], size);
        keep->used += size;
        frame.attrs[i] = copy;
      }
    }
  }
  SxsScratchChunk *chunk = p->scratch_head;
  while (chunk) {
    SxsScratchChunk *next = chunk->next;
    if (chunk != keep) qv::hook_free(chunk);
    chunk = next;
  }
  if (live == 0) keep->used = 0;
  keep->next = nullptr;
  p->scratch_head = p->scratch_tail = keep;
}

void *sxs_grow_block(void *block, size_t used, size_t new_size) {
  void *grown = qv::hook_alloc(new_size);
  if (!grown) return nullptr;
  if (used) std::memcpy(grown, block, used);
  qv::hook_free(block);
  return grown;
}
