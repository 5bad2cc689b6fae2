// Creating and releasing results through the thread's pool.
#include "xpath/values/result.h"

#include "core/memory/alloc.h"
#include "xpath/values/node_array.h"
#include "xpath/values/thread_pools.h"

// Recycles result records through a per-thread free list: freeing releases what a record owns and
// links it in through its value union, and creation pops from that list before asking the
// allocator. Both sides clear the whole record, so no stale pointer or type survives.
QuorvelXPathResult *xpath_result_new(int32_t kind) {
  if (kind < QUORVEL_XPATH_NODESET || kind > QUORVEL_XPATH_STRING) return nullptr;
  XPathThreadPools &pools = xpath_thread_pools();
  QuorvelXPathResult *r = pools.results;
  if (r) {
    // The link shares storage with the value, so it must be read before the record is cleared
    // below.
    pools.results = r->value.next_pooled;
    --pools.result_count;
  } else {
    r = static_cast<QuorvelXPathResult *>(qv::rt_alloc(sizeof(QuorvelXPathResult)));
    if (!r) return nullptr;
  }
  *r = QuorvelXPathResult{};
  r->kind = kind;
  return r;
}

void xpath_result_free(QuorvelXPathResult *result) {
  if (!result || result->kind == kXPathResultPooled) return;
  qv::rt_free(result->lexical);
  // The kind selects the live union member, so it must still match what was stored when the record
  // is freed.
  if (result->kind == QUORVEL_XPATH_NODESET) xpath_nodeset_free(result->value.nodes);
  if (result->kind == QUORVEL_XPATH_STRING) qv::rt_free(result->value.string);
  XPathThreadPools &pools = xpath_thread_pools();
  if (pools.result_count >= kPooledResultsMax) {
    qv::rt_free(result);
    return;
  }
  *result = QuorvelXPathResult{};
  result->kind = kXPathResultPooled;
  result->value.next_pooled = pools.results;
  pools.results = result;
  ++pools.result_count;
}

extern "C" void quorvel_xpath_result_free(QuorvelXPathResult *result) { xpath_result_free(result); }
