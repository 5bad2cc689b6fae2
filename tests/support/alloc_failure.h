// Allocation-failure test helper.
//
// run_with_alloc_failures(op) runs `op` once with no failure to learn how
// many allocations it makes, then again for N = 1, 2, ... with the N-th
// allocation failing, through the library's allocation hooks (pool memory)
// and its runtime allocation layer (everything else), until a run makes no
// failing request. `op` receives the failure number (0 = none) and must
// check that a failure gives NULL or the documented status and leaves
// nothing half-built; the sanitizer build reports leaks.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qvtest {

// Returns the number of failure points exercised.
long run_with_alloc_failures(const std::function<void(long failing_allocation)> &op);

// One run of `op` with the n-th allocation failing (0 = none), under the
// same hooks. Returns whether that allocation was reached and failed; a
// fuzz target picks n from its input.
bool run_with_alloc_failure_at(long n, const std::function<void(long failing_allocation)> &op);

// True when the allocation armed by the current run actually failed.
bool alloc_failure_fired();

// RAII: installs counting hooks that defer to malloc/free for a scope, so
// the hook paths (and cache bypasses) of the library are exercised.
class ScopedHooks {
 public:
  ScopedHooks();
  ~ScopedHooks();
  ScopedHooks(const ScopedHooks &) = delete;
  ScopedHooks &operator=(const ScopedHooks &) = delete;
  static long allocations();
  static long frees();
};

// RAII: installs hooks that give every hook allocation (arenas, pool
// blocks) its own mapping, each gigabytes away from the last, so that links
// between records of different blocks need the thread's overflow table.
class ScopedFarHooks {
 public:
  ScopedFarHooks();
  ~ScopedFarHooks();
  ScopedFarHooks(const ScopedFarHooks &) = delete;
  ScopedFarHooks &operator=(const ScopedFarHooks &) = delete;
};

// The serialization of `text` parsed with quorvel_parse_string_flags under
// `flags` and ScopedFarHooks followed by a line per parse diagnostic, or
// "<parse failed>" / "<serialize failed>".
std::string parse_and_serialize_far(std::string_view text, unsigned flags);

// Parses `text` as parse_and_serialize_far does, first without failures,
// then with the N-th allocation request of the parse failing, for every N
// until a parse makes no failing request. After each N either the parse
// failed (NULL, status -2) or the document serializes exactly as the
// failure-free one and carries the same diagnostics. Returns the number of failure points exercised.
long check_parse_under_alloc_failures(std::string_view text, unsigned flags);

}  // namespace qvtest
