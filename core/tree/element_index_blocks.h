// The memory of an element index: two blocks taken from the retained
// blocks when one fits (a document's index then reuses the pages the last
// one gave back instead of faulting fresh ones) and given back to them when
// the index is freed. The first block starts with a header naming both; the
// public record follows the header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/pool.h"
#include "core/records/node_records.h"

struct IndexBlock {
  void *block;
  size_t size;
  BlockRelease release;
};

struct LazyIndexState;

struct ElementIndexHeader {
  IndexBlock main;        // header, record, positions, entries and the build's scratch
  IndexBlock keys;        // buckets and key bytes, sized once the walk is done
  LazyIndexState *lazy;   // the buckets made on request; NULL for an index built whole
};

// Gives back the blocks of the buckets a lazily built index made.
void lazy_index_release(LazyIndexState *state);
// The bucket of a local name or attribute name of a lazily built index,
// made on first request (see element_index_find_name).
bool lazy_index_find_name(LazyIndexState *state, ElementIndex *index, const char *local, ElementIndexBucket **found);
bool lazy_index_find_attr(LazyIndexState *state, ElementIndex *index, const char *name,
                          ElementIndexAttrBucket **found);

inline constexpr size_t kElementIndexHeaderSize = (sizeof(ElementIndexHeader) + 15) / 16 * 16;

// A block of at least `size` bytes (size recorded as obtained); block NULL
// when memory runs out.
IndexBlock index_block_obtain(size_t size);
void index_block_give(IndexBlock block);

inline ElementIndexHeader *element_index_header(ElementIndex *index) {
  return reinterpret_cast<ElementIndexHeader *>(reinterpret_cast<char *>(index) - kElementIndexHeaderSize);
}
