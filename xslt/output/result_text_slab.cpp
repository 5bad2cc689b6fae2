// Text nodes of the result tree carved from slabs of the result document's
// pool. A result larger than its document's arena would otherwise pay
// separate pool blocks for every text record and its content; a slab is one
// pool block that holds many of them and lives, like every other byte of the
// document, until the document is freed.
#include <cstring>

#include "core/records/document.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"
#include "xslt/model/engine.h"

namespace {

constexpr size_t kSlabSize = 64 * 1024;
// Texts longer than this go to the document's pool directly.
constexpr size_t kSlabTextMax = 1024;
constexpr size_t kAlign = 8;

constexpr size_t round_up(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

// Bytes a text record with its content takes from a pool when both are
// carved together.
constexpr size_t carved_size(size_t length) {
  return round_up(sizeof(QuorvelTextRecord)) + (length & ~(kAlign - 1)) + kAlign;
}

size_t slab_room(const QuorvelPool *slab) { return slab->arena->capacity - slab->arena->used; }

// A new slab in the document's pool: an arena header over the block and a
// pool laid over that arena, which never owns anything beyond the block.
QuorvelPool *new_slab(QuorvelDocument *doc) {
  auto *block = static_cast<char *>(quorvel_pool_alloc(doc->pool, kSlabSize));
  if (!block) return nullptr;
  auto *arena = reinterpret_cast<QuorvelArena *>(block);
  std::memset(arena, 0, sizeof *arena);
  arena->block = block;
  arena->data = block + kArenaHeaderSize;
  arena->capacity = kSlabSize - kArenaHeaderSize;
  return quorvel_pool_create_in_arena(arena, 0);
}

}  // namespace

QuorvelTextRecord *xslt_result_text(XsltTransformState *state, const char *text, size_t length) {
  QuorvelDocument *doc = state->result_document;
  if (!doc) return nullptr;
  if (length > kSlabTextMax) return quorvel_text_create(text, length, doc->pool, doc);
  XsltTextSlab &slab = state->text_slab;
  if (slab.document != doc || !slab.pool || slab_room(slab.pool) < carved_size(length)) {
    // A fresh arena of the document still has room of its own.
    if (doc->pool->arena && doc->pool->arena->capacity - doc->pool->arena->used >= carved_size(length))
      return quorvel_text_create(text, length, doc->pool, doc);
    QuorvelPool *pool = new_slab(doc);
    if (!pool) return nullptr;
    slab.document = doc;
    slab.pool = pool;
  }
  return quorvel_text_create(text, length, slab.pool, doc);
}
