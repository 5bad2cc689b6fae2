/*
 * Measures hook memory by storing each block's size in a 16-byte prefix, which the free hook reads
 * to lower the live total. Both totals are per thread, and the peak moves only when an allocation
 * exceeds it.
 */
#include "support/measuring_hooks.h"

#include <cstdlib>

#include "quorvel.h"

namespace qvtest {
namespace {

thread_local size_t t_live = 0;
thread_local size_t t_peak = 0;

void *measuring_alloc(size_t size) {
  auto *block = static_cast<size_t *>(std::malloc(size + 16));
  if (!block) return nullptr;
  *block = size;
  t_live += size;
  if (t_live > t_peak) t_peak = t_live;
  return reinterpret_cast<char *>(block) + 16;
}

void measuring_free(void *pointer) {
  if (!pointer) return;
  // Steps back to the address malloc returned, so this hook may only receive pointers made by
  // measuring_alloc.
  auto *block = reinterpret_cast<size_t *>(static_cast<char *>(pointer) - 16);
  t_live -= *block;
  std::free(block);
}

}  // namespace

ScopedMeasuringHooks::ScopedMeasuringHooks() {
  t_live = t_peak = 0;
  quorvel_set_memory_management_functions(measuring_alloc, measuring_free);
}

ScopedMeasuringHooks::~ScopedMeasuringHooks() { quorvel_set_memory_management_functions(nullptr, nullptr); }

size_t ScopedMeasuringHooks::live() { return t_live; }
size_t ScopedMeasuringHooks::peak() { return t_peak; }

}  // namespace qvtest
