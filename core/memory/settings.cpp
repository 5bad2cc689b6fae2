/*
 * Keeps the calling thread's allocation hooks, nesting limit and strict flag in thread-local
 * variables, so a setting made on one thread does not affect another. The C functions write and
 * read them, while the qv accessors give the hooks to the allocation code, such as
 * pool_block_obtain. Two further functions report the library version.
 */
#include "core/memory/settings.h"

#include "core/memory/alloc.h"
#include "core/memory/thread_state.h"

namespace {

QV_THREAD_LOCAL QuorvelAllocFunction g_quorvel_alloc_function = nullptr;
QV_THREAD_LOCAL QuorvelDeallocFunction g_quorvel_dealloc_function = nullptr;
QV_THREAD_LOCAL int g_quorvel_strict_mode = 0;
// Zero or less means no limit was chosen; quorvel_get_max_depth then answers 256.
QV_THREAD_LOCAL int g_quorvel_max_depth = 0;

}  // namespace

namespace qv {
QuorvelAllocFunction settings_alloc_hook() { return g_quorvel_alloc_function; }
QuorvelDeallocFunction settings_dealloc_hook() { return g_quorvel_dealloc_function; }
}  // namespace qv

extern "C" {

const char *quorvel_version(void) { return "1.9.364"; }

// Each pointer may be null to skip that part. The numbers must stay in step with the string in
// quorvel_version.
void quorvel_version_components(int *major, int *minor, int *patch) {
  if (major) *major = 1;
  if (minor) *minor = 9;
  if (patch) *patch = 364;
}

void quorvel_set_memory_management_functions(QuorvelAllocFunction alloc_fn,
                                             QuorvelDeallocFunction dealloc_fn) {
  g_quorvel_alloc_function = alloc_fn;
  g_quorvel_dealloc_function = dealloc_fn;
}

QuorvelAllocFunction quorvel_get_memory_allocation_function(void) { return g_quorvel_alloc_function; }

QuorvelDeallocFunction quorvel_get_memory_deallocation_function(void) {
  return g_quorvel_dealloc_function;
}

void *quorvel_alloc_buffer(size_t size) {
  // A zero size gives null without reaching the allocation hook.
  if (size == 0) return nullptr;
  return qv::hook_alloc(size);
}

void quorvel_set_max_depth(int depth) { g_quorvel_max_depth = depth; }

int quorvel_get_max_depth(void) {
  return g_quorvel_max_depth > 0 ? g_quorvel_max_depth : qv::kDefaultMaxDepth;
}

void quorvel_set_strict_mode(int flag) { g_quorvel_strict_mode = flag != 0 ? 1 : 0; }

int quorvel_get_strict_mode(void) { return g_quorvel_strict_mode; }

}  // extern "C"
