// The two clean-up calls that release the calling thread's caches.
#include "core/records/compact_link.h"
#include "core/memory/block_cache.h"
#include "core/memory/pool.h"
#include "core/memory/small_block_cache.h"
#include "core/tree/root_registry.h"
#include "core/documents/xpath_caches.h"

extern "C" {

void quorvel_thread_cleanup(void) {
  xpath_thread_release_pools();
  root_registry_clear_thread_memo();
  pool_release_thread_recycle_lists();
  retain_release_thread_blocks();
  retain_release_process_blocks();
  qv::block_cache_release_thread();
  qv::small_block_release_thread();
}

void quorvel_explicit_cleanup(void) { quorvel_compact_cleanup(); }

}  // extern "C"
