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

struct ThreadPoolsHolder {
  XPathThreadPools pools{};
  ~ThreadPoolsHolder() { release(pools); }
};

thread_local ThreadPoolsHolder t_pools;

}  // namespace

XPathThreadPools &xpath_thread_pools() { return t_pools.pools; }

void xpath_thread_release_pools() { release(t_pools.pools); }
