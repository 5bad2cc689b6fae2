// Obtaining and releasing hook-family blocks with their origin recorded, so
// that a block always goes back to the allocator that produced it, whatever
// hooks are in force when it is released.
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/memory/settings.h"

namespace {

// Release of a block made by an allocation hook when no deallocation hook
// was set: the runtime free. A distinct non-NULL value marks the block as a
// hook block, which the caches never keep.
void release_with_runtime_free(void *block) { qv::rt_free(block); }

}  // namespace

void *pool_block_obtain(size_t size, BlockRelease *release) {
  BlockRelease origin = nullptr;
  if (qv::settings_alloc_hook()) {
    origin = qv::settings_dealloc_hook();
    if (!origin) origin = release_with_runtime_free;
  }
  void *block = qv::hook_alloc(size);
  if (block) *release = origin;
  return block;
}

void pool_block_release(void *block, BlockRelease release) {
  if (!block) return;
  if (release)
    release(block);
  else
    qv::rt_free(block);
}
