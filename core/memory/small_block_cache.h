// The calling thread's cache of small runtime blocks (under 1 KiB): the
// strings, node buffers and key entries an evaluation makes and drops by
// the hundred thousand. A block freed goes to the list of its class and
// serves the next request of that class on the thread, so that a run that
// repeats on the thread reuses its own blocks and never asks the C
// allocator: the cost of a run no longer depends on what else the process
// freed before it (a library that has freed millions of small blocks
// leaves them scattered through glibc's bins, and each request served from
// there misses the cache).
//
// Classes follow glibc's chunk sizes (16-byte steps); every kept block is a
// C-allocator block of at least its class's usable size, so one that leaves
// the cache any other way is still freed with free(). The cache is bounded
// in blocks per class and in bytes per thread; a block past the bounds is
// freed at once.
#pragma once

#include <cstddef>

namespace qv {

// The size a request of `size` bytes is allocated at when the cache does
// not serve it (the usable size of its class), or 0 when the size is
// outside the cached range.
size_t small_block_class_size(size_t size);
// A kept block that holds `size` bytes (a size small_block_class_size does
// not answer 0 for), or NULL when none is kept.
void *small_block_take(size_t size);
// Keeps the block (from the C allocator, `usable` bytes long) when its size
// is in the range and its class has room; false when the caller must free it.
bool small_block_give(void *block, size_t usable);
// The largest usable size a block the cache keeps may have.
inline constexpr size_t kSmallBlockMostUsable = 1016;
// Bounds of what one thread keeps.
inline constexpr size_t kSmallBlocksPerClass = 16384;
inline constexpr size_t kSmallBlockThreadBytes = size_t{4} << 20;
// How many blocks the calling thread keeps, and their classes' bytes.
size_t small_block_kept_count();
size_t small_block_kept_bytes();
// Frees every block the calling thread keeps (also run at thread exit).
void small_block_release_thread();

}  // namespace qv
