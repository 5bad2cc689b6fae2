// The library's allocation layer.
//
// Two families: the hook family serves arenas, pools, pages, retained blocks
// and the parsers' arenas through the calling thread's allocation hooks (the
// runtime allocator when none is set); the runtime family serves everything
// else (returned strings, declaration strings, diagnostics, indexes).
// Both count allocations against the calling thread's fault-injection
// countdown, which the allocation-failure tests use to fail the N-th request.
#pragma once

#include <cstddef>

#include "quorvel.h"

namespace qv {

void *hook_alloc(size_t size);
void hook_free(void *block);
// True while the thread has an allocation or a deallocation hook set.
bool hooks_active();

void *rt_alloc(size_t size);
void *rt_calloc(size_t count, size_t size);
void *rt_realloc(void *block, size_t size);
void rt_free(void *block);
// Frees a runtime block straight to the C allocator, past every cache.
void rt_free_direct(void *block);
char *rt_strdup(const char *text);
char *rt_strndup(const char *text, size_t length);
// A new heap string "prefix:local", or a copy of `local` when the prefix is
// NULL or empty; NULL when memory runs out.
char *rt_qualified_name(const char *prefix, const char *local);

// How many allocation requests (either family) on this thread have found
// no memory so far. A caller that must tell exhausted memory apart from
// its other failures compares the count before and after an operation.
unsigned long failed_allocations();

// Fault injection for tests: with n > 0 the n-th allocation request made on
// this thread from now on (either family) fails; 0 disables. Returns how many
// requests were counted since the last call to fault_injection_arm.
void fault_injection_arm(long n);
long fault_injection_counted();
bool fault_injection_fired();

}  // namespace qv
