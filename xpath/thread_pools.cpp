// Per-thread pools of results and node arrays. The lists are released by
// quorvel_thread_cleanup and when the thread exits.
#include "xpath/thread_pools.h"

#include "core/alloc.h"
#include "core/xpath_caches.h"
#include "xpath/node_array.h"
#include "xpath/result.h"

namespace {

void release(XPathThreadPools &pools) {
  while (QuorvelXPathResult *r = pools.results) {
    pools.results = r->value.next_pooled;
    qv::rt_free(r);
  }
  while (XPathNodeArray *a = pools.arrays) {
    pools.arrays = reinterpret_cast<XPathNodeArray *>(a->inline_slots[0]);
    qv::rt_free(a);
  }
  pools.result_count = pools.array_count = 0;
}

// The pools are plain data, with the mark that the cleanup is armed; the
// object whose destructor empties them at thread exit is a separate
// thread_local, touched once per thread. (Kept in one object with a
// destructor, every access would also read the object's guard, a second
// trip into the dynamic linker from the shared library.)
struct ThreadPoolsState {
  XPathThreadPools pools;
  bool armed;
};
thread_local ThreadPoolsState t_pools{};

struct ThreadPoolsCleanup {
  ~ThreadPoolsCleanup() { release(t_pools.pools); }
};
thread_local ThreadPoolsCleanup t_cleanup;

[[gnu::noinline]] XPathThreadPools &arm_cleanup(ThreadPoolsState &state) {
  state.armed = true;
  ThreadPoolsCleanup *cleanup = &t_cleanup;  // constructs it, so it runs at thread exit
  asm volatile("" : : "r"(cleanup));
  return state.pools;
}

}  // namespace

XPathThreadPools &xpath_thread_pools() {
  ThreadPoolsState &state = t_pools;
  return state.armed ? state.pools : arm_cleanup(state);
}

void xpath_thread_release_pools() { release(t_pools.pools); }
