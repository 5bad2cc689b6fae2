// Blocks for the documents of captured content, carved from larger blocks
// that the run owns.
#include <cstdint>

#include "core/memory/alloc.h"
#include "core/memory/huge_pages.h"
#include "xslt/model/engine.h"

namespace {

// Sixteen-byte steps keep every carved block aligned for any record. A
// transform may capture content a hundred thousand times (the DocBook
// stylesheets do): the larger blocks are large enough for huge pages.
constexpr size_t kAlign = 16;
constexpr size_t kChunkSize = 4 * 1024 * 1024;

}  // namespace

void *xslt_scratch_block(XsltTransformState *state, size_t size) {
  size = (size + kAlign - 1) & ~(kAlign - 1);
  XsltScratchBlocks &blocks = state->scratch_blocks;
  if (size > kChunkSize - kAlign) return nullptr;
  if (!blocks.cursor || static_cast<size_t>(blocks.end - blocks.cursor) < size) {
    auto *chunk = static_cast<char *>(blocks.spare);
    blocks.spare = nullptr;
    if (!chunk) {
      chunk = static_cast<char *>(qv::rt_alloc(kChunkSize));
      if (!chunk) return nullptr;
      qv::advise_huge_pages(chunk, kChunkSize);
    }
    *reinterpret_cast<void **>(chunk) = blocks.head;
    blocks.head = chunk;
    blocks.cursor = chunk + kAlign;
    blocks.end = chunk + kChunkSize;
  }
  void *block = blocks.cursor;
  blocks.cursor += size;
  return block;
}

void xslt_scratch_blocks_free(XsltTransformState *state) {
  for (void *chunk = state->scratch_blocks.head; chunk;) {
    void *next = *static_cast<void **>(chunk);
    qv::rt_free(chunk);
    chunk = next;
  }
  qv::rt_free(state->scratch_blocks.spare);
  state->scratch_blocks = XsltScratchBlocks{};
}
