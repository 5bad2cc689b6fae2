// Per-thread recycle lists of the blocks that document-bound creation
// carves from: element slabs, name blocks and attribute blocks. Blocks come
// from the runtime allocator (never from the allocation hooks); a freed
// document gives its blocks to the lists of the thread that frees it, and
// the next documents that thread edits take them from there.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SlabBlock { kElementSlab, kNameBlock, kAttributeBlock };

// Allocation size of a block of the kind (its next link included).
size_t slab_block_size(SlabBlock kind);
// A block from the head of the thread's list of that kind, else a fresh one
// from the runtime allocator; NULL when neither can be had. The first word
// of a block is free for the caller's list link.
void *slab_block_obtain(SlabBlock kind);
// Puts the block on the thread's list while that list holds less than its
// cap (8 MiB of element slabs, 4 MiB of name or attribute blocks), else
// frees it. The first block given back arms the thread-exit release.
void slab_block_give_back(SlabBlock kind, void *block);

// Frees every held block and clears the byte totals.
void slab_recycle_lists_release();

// Bytes held by the calling thread's lists.
struct SlabRecycleTotals {
  uint64_t element_slabs;
  uint64_t name_blocks;
  uint64_t attribute_blocks;
};
SlabRecycleTotals slab_recycle_totals();
