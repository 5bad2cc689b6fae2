#include "support/alloc_failure.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/alloc.h"
#include "quorvel.h"

namespace qvtest {
namespace {

thread_local long t_hook_allocs = 0;
thread_local long t_hook_frees = 0;

void *counting_alloc(size_t size) {
  ++t_hook_allocs;
  return std::malloc(size);
}

void counting_free(void *block) {
  ++t_hook_frees;
  std::free(block);
}

}  // namespace

ScopedHooks::ScopedHooks() {
  t_hook_allocs = 0;
  t_hook_frees = 0;
  quorvel_set_memory_management_functions(counting_alloc, counting_free);
}

ScopedHooks::~ScopedHooks() { quorvel_set_memory_management_functions(nullptr, nullptr); }

long ScopedHooks::allocations() { return t_hook_allocs; }
long ScopedHooks::frees() { return t_hook_frees; }

bool alloc_failure_fired() { return qv::fault_injection_fired(); }

bool run_with_alloc_failure_at(long n, const std::function<void(long)> &op) {
  ScopedHooks hooks;
  qv::fault_injection_arm(n);
  op(n);
  const bool fired = qv::fault_injection_fired();
  qv::fault_injection_arm(0);
  return fired;
}

long run_with_alloc_failures(const std::function<void(long)> &op) {
  long points = 0;
  for (long n = 1; n < 100000; ++n) {
    if (!run_with_alloc_failure_at(n, op)) break;
    ++points;
    if (::testing::Test::HasFatalFailure()) break;
  }
  run_with_alloc_failure_at(0, op);
  return points;
}

}  // namespace qvtest
