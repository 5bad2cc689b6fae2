// The calling thread's cache of middle-sized runtime blocks (1 KiB to
// 256 KiB): the runtime family takes such blocks from it and gives them
// back to it, so that a run that frees and allocates them again does not
// ask the C allocator each time. A request of that size to the C allocator
// first merges every small free chunk of the process (glibc does so for
// any request from 1 KiB on while it holds such chunks), and a process
// that has just freed a few million of them through another library pays
// a cache miss for each: a cost the next request would otherwise bear.
//
// Blocks are kept in size classes (four per power of two); a request is
// served by a block of its class or allocated at the class's size, and a
// block given back joins the largest class its usable size holds. Every
// kept block is a C-allocator block, so one that leaves the cache any
// other way is still freed with free().
#pragma once

#include <cstddef>

namespace qv {

// The size a request of `size` bytes is allocated at when the cache does
// not serve it (its class's size), or 0 when the size is outside the
// cached range.
size_t block_cache_class_size(size_t size);
// A kept block of at least `size` bytes (a size block_cache_class_size
// does not answer 0 for), or NULL when none is kept.
void *block_cache_take(size_t size);
// Keeps the block (from the C allocator, `usable` bytes long) when its size
// is in the range and its class has room; false when the caller must free it.
bool block_cache_give(void *block, size_t usable);
// The largest usable size a block the cache keeps may have.
inline constexpr size_t kBlockCacheMostUsable = (size_t{256} << 10) + 1024;
// Frees every block the calling thread keeps (also run at thread exit).
void block_cache_release_thread();

}  // namespace qv
