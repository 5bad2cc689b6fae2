// The writers' per-call scratch space: a growable array of plain records
// kept wholly on the heap (a writer's frames nest, so inline room would
// only grow them), doubling through the runtime allocator. Growth
// failures are reported, never hidden.
#pragma once

#include "core/memory/growable_array.h"

template <typename T>
using ScratchArray = qv::GrowableArray<T, 0>;
