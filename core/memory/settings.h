// Per-thread library settings: allocation hooks, nesting limit, strict mode.
#pragma once

#include "quorvel.h"

namespace qv {

QuorvelAllocFunction settings_alloc_hook();
QuorvelDeallocFunction settings_dealloc_hook();

inline constexpr int kDefaultMaxDepth = 256;

}  // namespace qv
