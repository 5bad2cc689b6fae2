// Buffers shared by the two entity decoders: the temporary NUL-terminated
// copy of the input view and the result, in a pool or on the heap.
#pragma once

#include <cstddef>

#include "core/records/node_records.h"

struct QuorvelPool;

namespace qv {

// True for a NULL view, NULL data or length 0.
bool decode_view_is_empty(const QuorvelStringView *view);

// NUL-terminated heap copy of the view (release with rt_free), or NULL when
// memory runs out or the length does not fit in memory.
char *decode_view_copy(const QuorvelStringView *view);

// Result block of `size` bytes in the pool, or from the runtime allocator
// when pool is NULL.
char *decode_result_alloc(QuorvelPool *pool, size_t size);

// Releases a result block from decode_result_alloc when it is on the heap;
// pool blocks stay with their pool.
void decode_result_discard(QuorvelPool *pool, char *result);

// A fresh empty result string.
char *decode_result_empty(QuorvelPool *pool);

}  // namespace qv
