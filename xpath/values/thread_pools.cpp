// Per-thread pools of results, node arrays and small node blocks. The lists are released by
// quorvel_thread_cleanup and when the thread exits.
#include "xpath/values/thread_pools.h"

#include "core/memory/alloc.h"
#include "core/memory/thread_state.h"
#include "core/documents/xpath_caches.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"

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
  while (void *block = pools.node_blocks) {
    pools.node_blocks = *static_cast<void **>(block);
    qv::rt_free(block);
  }
  pools.result_count = pools.array_count = pools.node_block_count = 0;
}

// The pools are plain data, with the mark that their release is arranged
// for thread exit.
struct ThreadPoolsState {
  XPathThreadPools pools;
  bool armed;
};
QV_THREAD_LOCAL ThreadPoolsState t_pools{};

[[gnu::noinline]] XPathThreadPools &arm_cleanup(ThreadPoolsState &state) {
  state.armed = qv::run_at_thread_exit(xpath_thread_release_pools);
  return state.pools;
}

}  // namespace

XPathThreadPools &xpath_thread_pools() {
  ThreadPoolsState &state = t_pools;
  return state.armed ? state.pools : arm_cleanup(state);
}

void xpath_thread_release_pools() { release(t_pools.pools); }
