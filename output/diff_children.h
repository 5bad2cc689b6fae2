// The children of one side of a compared element pair, with their digests
// and their positions among same-named element siblings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"
#include "output/digest.h"

struct DiffChild {
  QuorvelNode *node;
  uint64_t digest;
  uint64_t same_index;  // 1-based among same-named element siblings; 0 for other nodes
  bool repeats;         // another element sibling has the same name
  bool paired;          // matched up within its run
};

// The element's children in document order (whitespace-only text left out
// under kDigestSkipBlankText) as a heap array (qv::rt_free) in *out with
// their count in *count. False when memory ran out (nothing to free then).
bool diff_children_collect(QuorvelElement *element, unsigned flags, DigestMemo *memo, DiffChild **out,
                           size_t *count);

// Local name of an element child; "" for other nodes.
const char *diff_child_name(const DiffChild &child);
