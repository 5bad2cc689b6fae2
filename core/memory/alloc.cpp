#include "core/memory/alloc.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "core/memory/block_cache.h"
#include "core/memory/pool.h"
#include "core/memory/settings.h"
#include "core/memory/small_block_cache.h"
#include "core/memory/thread_state.h"

namespace qv {
namespace {

QV_THREAD_LOCAL long t_fault_countdown = 0;
QV_THREAD_LOCAL long t_fault_counted = 0;
QV_THREAD_LOCAL bool t_fault_fired = false;
QV_THREAD_LOCAL unsigned long t_failed_allocations = 0;

// Counts a request that found no memory.
inline void *counted(void *block) {
  if (!block) ++t_failed_allocations;
  return block;
}

// Counts one request and tells whether it is the one armed to fail.
inline bool fault_now() {
  if (t_fault_countdown <= 0) return false;
  ++t_fault_counted;
  if (--t_fault_countdown == 0) {
    t_fault_fired = true;
    return true;
  }
  return false;
}

}  // namespace

void fault_injection_arm(long n) {
  t_fault_countdown = n > 0 ? n : 0;
  t_fault_counted = 0;
  t_fault_fired = false;
}
long fault_injection_counted() { return t_fault_counted; }
bool fault_injection_fired() { return t_fault_fired; }
unsigned long failed_allocations() { return t_failed_allocations; }

// Without hooks the runtime family serves the hook family: its caches keep
// the blocks a run frees for the next run.
void *hook_alloc(size_t size) {
  if (size == 0) return nullptr;
  QuorvelAllocFunction fn = settings_alloc_hook();
  if (!fn) return rt_alloc(size);
  if (fault_now()) return counted(nullptr);
  return counted(fn(size));
}

void hook_free(void *block) {
  if (!block) return;
  QuorvelDeallocFunction fn = settings_dealloc_hook();
  if (fn)
    fn(block);
  else if (settings_alloc_hook())
    std::free(block);
  else
    rt_free(block);
}

bool hooks_active() { return settings_alloc_hook() != nullptr || settings_dealloc_hook() != nullptr; }

// A large block (past the block cache's range) kept from an earlier run
// that holds `size` bytes and at most twice as many; NULL when none is
// kept. Such requests and releases go past glibc's arena: a large request
// there first merges every small free chunk of the process, a cost that
// depends on what other libraries freed before.
void *kept_large(size_t size) {
  if (size <= kBlockCacheMostUsable || size > SIZE_MAX / 2) return nullptr;
  return retain_take_fitting(size, size * 2, nullptr);
}

// The size a request either per-thread cache serves is allocated at, or
// 0 past both ranges; and a kept block for such a request.
size_t cached_class_size(size_t size) {
  const size_t small_size = small_block_class_size(size);
  return small_size ? small_size : block_cache_class_size(size);
}
void *cached_take(size_t size) { return small_block_class_size(size) ? small_block_take(size) : block_cache_take(size); }

// A small or middle-sized request is served by the thread's cache of its
// size, or allocated at its class's size so that it can serve the class
// later; a large one by a kept large block.
void *rt_alloc(size_t size) {
  if (fault_now()) return counted(nullptr);
  if (const size_t class_size = cached_class_size(size)) {
    void *block = cached_take(size);
    return block ? block : counted(std::malloc(class_size));
  }
  if (void *block = kept_large(size)) return block;
  return counted(std::malloc(size ? size : 1));
}

void *rt_calloc(size_t count, size_t size) {
  if (fault_now()) return counted(nullptr);
  if (count == 0 || size == 0) return counted(std::calloc(1, 1));
  size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) return counted(nullptr);
  const size_t class_size = cached_class_size(total);
  void *block = class_size ? cached_take(total) : kept_large(total);
  if (!block && !class_size) return counted(std::calloc(count, size));
  if (!block) block = counted(std::malloc(class_size));
  return block ? std::memset(block, 0, total) : nullptr;
}

void *rt_realloc(void *block, size_t size) {
  if (fault_now()) return counted(nullptr);
  const size_t class_size = cached_class_size(size);
  if (!class_size && size <= kBlockCacheMostUsable) return counted(std::realloc(block, size ? size : 1));
  const size_t held = block ? malloc_usable_size(block) : 0;
  if (!class_size) {
    // A large block that holds the size stays unless it is more than twice
    // as large; growth and trims move the bytes to a kept block when one
    // fits, so that glibc neither merges nor splits a large chunk.
    if (block && held >= size && held / 2 <= size) return block;
    void *kept = kept_large(size);
    if (!kept) return counted(std::realloc(block, size));
    if (block) {
      std::memcpy(kept, block, held < size ? held : size);
      rt_free(block);
    }
    return kept;
  }
  // Within the cached ranges: a block that already holds the size stays
  // (one more than twice the class's size is trimmed), else the bytes move
  // to a block of the size's class.
  // A large block is not trimmed in place: its bytes move and the block is
  // kept for the next large request.
  // A block trimmed to a small size moves its bytes too: trimmed in place,
  // it would leave its class for a smaller one on every such run, and the
  // small-block cache would fill with blocks of the classes trimmed to.
  if (block && held >= size && held <= kBlockCacheMostUsable) {
    if (held / 2 <= class_size) return block;
    if (!small_block_class_size(size)) return counted(std::realloc(block, size));
  }
  void *moved = cached_take(size);
  if (!moved && !(moved = counted(std::malloc(class_size)))) return nullptr;
  if (block) {
    std::memcpy(moved, block, held < size ? held : size);
    rt_free(block);
  }
  return moved;
}

// A small block goes to the small-block cache, a middle-sized one to the
// block cache, a large one is kept for the next large request (not while a
// hook is set: a kept block is then never taken again).
void rt_free(void *block) {
  if (!block) return;
  const size_t usable = malloc_usable_size(block);
  if (usable <= kBlockCacheMostUsable) {
    if (!small_block_give(block, usable) && !block_cache_give(block, usable)) std::free(block);
  } else if (!hooks_active()) {
    retain_give(block, usable, nullptr);
  } else {
    std::free(block);
  }
}

void rt_free_direct(void *block) { std::free(block); }

char *rt_strndup(const char *text, size_t length) {
  if (!text) return nullptr;
  char *copy = static_cast<char *>(rt_alloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *rt_strdup(const char *text) { return text ? rt_strndup(text, std::strlen(text)) : nullptr; }

char *rt_qualified_name(const char *prefix, const char *local) {
  if (!prefix || !*prefix) return rt_strdup(local);
  size_t prefix_length = std::strlen(prefix), local_length = std::strlen(local);
  auto *name = static_cast<char *>(rt_alloc(prefix_length + local_length + 2));
  if (!name) return nullptr;
  std::memcpy(name, prefix, prefix_length);
  name[prefix_length] = ':';
  std::memcpy(name + prefix_length + 1, local, local_length + 1);
  return name;
}

}  // namespace qv
