// The nesting guard's limit: the thread's nesting limit, capped so that a
// very high setting still fits the thread's stack.
#include "xquery/nesting.h"

#include "quorvel.h"

namespace {
constexpr int32_t kNestingCeiling = 1024;
}

XqNesting::XqNesting() {
  int32_t configured = quorvel_get_max_depth();
  if (configured <= 0) configured = 1;
  limit = configured < kNestingCeiling ? configured : kNestingCeiling;
}
