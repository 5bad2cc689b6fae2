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
  SxsScratchChunk *keep = p->scratch_tail;
  if (!keep) return;
  SxsScratchChunk *chunk = p->scratch_head;
  while (chunk != keep) {
    SxsScratchChunk *next = chunk->next;
    qv::hook_free(chunk);
    chunk = next;
  }
  keep->used = 0;
  p->scratch_head = keep;
}

void *sxs_grow_block(void *block, size_t used, size_t new_size) {
  void *grown = qv::hook_alloc(new_size);
  if (!grown) return nullptr;
  if (used) std::memcpy(grown, block, used);
  qv::hook_free(block);
  return grown;
}
