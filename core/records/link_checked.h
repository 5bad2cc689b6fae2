// Link stores that report failure: the value for a link is computed first
// and written only when the target could be represented, so that callers can
// leave a record unchanged instead of losing a target.
#pragma once

#include "core/records/compact_link.h"

// Stores a link to `target` in `field` of `holder`, with any overflow entry
// owned by `owner` (may be NULL). False, with the field untouched, when the
// link could not be encoded.
inline bool link_store_checked(void *holder, CompactLink *field, const void *target, QuorvelDocument *owner) {
  // The common case, a target close enough for the link itself.
  if (int32_t direct = target ? link_direct_distance(holder, target) : 0) {
    *field = direct;
    return true;
  }
  int32_t value = owner ? quorvel_compact_int32_encode_doc(holder, target, field, owner)
                        : quorvel_compact_int32_encode(holder, target, field);
  if (target && value == 0) return false;
  *field = value;
  return true;
}
