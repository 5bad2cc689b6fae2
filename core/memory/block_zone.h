// A zone: records that live exactly as long as their owner, carved from a
// few large blocks and released all at once with it.
//
// The blocks grow from 64 KiB to 1 MiB, so a small owner takes little
// memory; a large one (the compiled form of a 1 MB stylesheet holds several
// megabytes of records) goes on in 8 MiB blocks that start and end on 2 MiB
// boundaries, which the kernel is asked to back with huge pages: a fresh
// process then takes one page fault per 2 MiB of them instead of one per
// 4 KiB.
#pragma once

#include <cstddef>

namespace qv {

// Plain data: all zero is an empty zone.
struct BlockZone {
  void *head;       // the newest block; each block begins with the previous one
  char *cursor;     // the free part of the newest block
  char *end;
  size_t next_size; // the size of the next block; 0 before the first
};

// `size` bytes aligned for any record, living until zone_release; NULL
// when memory runs out. zone_calloc zeroes them.
void *zone_alloc(BlockZone *zone, size_t size);
void *zone_calloc(BlockZone *zone, size_t size);
// Releases every block; the zone is empty again.
void zone_release(BlockZone *zone);

}  // namespace qv
