// The process-wide overflow table behind compact links whose target is out of
// reach of a 32-bit (or 16-bit) distance.
#pragma once

#include <cstdint>

#include "core/records/compact_link.h"

inline constexpr uint64_t kOverflowInitialBuckets = 256;
inline constexpr uint64_t kOverflowSlabEntries = 256;

struct OverflowTable {
  OverflowEntry **buckets;
  uint64_t bucket_count;      // power of two
  uint64_t entry_count;       // entries reachable from the buckets
  OverflowEntry **slabs;      // every slab ever carved; freed with the table
  uint64_t slab_count;
  uint64_t slab_capacity;
  OverflowEntry *cursor;      // next free entry in the newest slab
  uint64_t left;              // free entries left in the newest slab
};

// The calling thread's table without creating one (NULL when none exists).
OverflowTable *overflow_table_current();
