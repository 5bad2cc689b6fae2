/*
 * Counts the bytes requested through the hooks by keeping each block's size in a 16-byte prefix.
 * The free hook receives only a pointer, so it reads that size back to lower the calling thread's
 * live total.
 */
#include "support/hook_bytes.h"

#include <cstdlib>

#include "quorvel.h"

namespace qvtest {
namespace {

thread_local size_t t_live = 0;
thread_local size_t t_peak = 0;

void *counting_alloc(size_t size) {
  // A request for 100 bytes mallocs 116 and counts 100; a 16-byte prefix preserves 16-byte
  // alignment.
  auto *block = static_cast<size_t *>(std::malloc(size + 16));
  if (!block) return nullptr;
  *block = size;
  t_live += size;
  if (t_live > t_peak) t_peak = t_live;
  return reinterpret_cast<char *>(block) + 16;
}

void counting_free(void *pointer) {
  if (!pointer) return;
  auto *block = reinterpret_cast<size_t *>(static_cast<char *>(pointer) - 16);
  t_live -= *block;
  std::free(block);
}

}  // namespace

ScopedHookBytes::ScopedHookBytes() {
  t_live = t_peak = 0;
  quorvel_set_memory_management_functions(counting_alloc, counting_free);
}

ScopedHookBytes::~ScopedHookBytes() { quorvel_set_memory_management_functions(nullptr, nullptr); }

size_t ScopedHookBytes::live() const { return t_live; }
size_t ScopedHookBytes::peak() const { return t_peak; }

}  // namespace qvtest
