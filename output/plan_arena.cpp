// The chunk arena of plan results.
#include <cstring>

#include "core/memory/alloc.h"
#include "output/plan.h"

namespace {

// Carves aligned blocks out of a linked list of chunks by advancing each chunk's used count.
// Blocks are not freed singly; plan_arena_release frees whole chunks.
constexpr size_t kAlign = alignof(std::max_align_t);

size_t round_up(size_t size) { return (size + kAlign - 1) & ~(kAlign - 1); }
// The header is padded so that the first block is aligned too: with 16-byte alignment, 24 bytes
// become 32.
constexpr size_t kHeader = (sizeof(PlanChunk) + kAlign - 1) & ~(kAlign - 1);

}  // namespace

void *plan_arena_alloc(PlanArena *arena, size_t size) {
  if (arena->failed) return nullptr;
  // An empty request still gets its own block, of kAlign bytes.
  size = round_up(size ? size : 1);
  for (PlanChunk *chunk = arena->chunks; chunk; chunk = chunk->next) {
    if (chunk->capacity - chunk->used >= size) {
      void *block = reinterpret_cast<char *>(chunk) + kHeader + chunk->used;
      chunk->used += size;
      return block;
    }
  }
  size_t capacity = size > kPlanChunkSize ? size : kPlanChunkSize;
  auto *chunk = static_cast<PlanChunk *>(qv::rt_alloc(kHeader + capacity));
  if (!chunk) {
    // The flag is sticky: later requests fail at once, so a caller can test it once at the end.
    arena->failed = true;
    return nullptr;
  }
  chunk->next = arena->chunks;
  chunk->used = size;
  chunk->capacity = capacity;
  arena->chunks = chunk;
  return reinterpret_cast<char *>(chunk) + kHeader;
}

char *plan_arena_strndup(PlanArena *arena, const char *text, size_t length) {
  auto *copy = static_cast<char *>(plan_arena_alloc(arena, length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *plan_arena_strdup(PlanArena *arena, const char *text) {
  return text ? plan_arena_strndup(arena, text, std::strlen(text)) : nullptr;
}

void plan_arena_release(PlanArena *arena) {
  for (PlanChunk *chunk = arena->chunks; chunk;) {
    // Read before the free, since the link lies inside the chunk.
    PlanChunk *next = chunk->next;
    qv::rt_free(chunk);
    chunk = next;
  }
  arena->chunks = nullptr;
}
