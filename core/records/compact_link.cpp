// Encoders of the 32-bit and 16-bit self-relative links.
#include "core/records/compact_link.h"

#include "core/records/overflow_table.h"

namespace {

// Signed distance from the holder record to the target.
inline int64_t distance(const void *holder, const void *target) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(holder));
}

// True when an entry for `field` was stored.
inline bool store_entry(const void *field, const void *target, QuorvelDocument *owner) {
  OverflowTable *table = overflow_table_for_thread();
  return table && quorvel_compact_overflow_set(table, field, const_cast<void *>(target), owner) == 0;
}

}  // namespace

int32_t quorvel_compact_int32_encode_doc(const void *holder, const void *target, const void *field,
                                         QuorvelDocument *owner) {
  if (!target) return 0;
  int64_t d = distance(holder, target);
  // 0 would read as "no target" and the two extremes are the markers, so
  // those distances go to the table as well.
  if (d != 0 && d >= -2147483647 && d <= 2147483646) return static_cast<int32_t>(d);
  return store_entry(field, target, owner) ? kLinkOverflow : 0;
}

int32_t quorvel_compact_int32_encode(const void *holder, const void *target, const void *field) {
  return quorvel_compact_int32_encode_doc(holder, target, field, nullptr);
}

int16_t quorvel_compact_ptr16_encode(const void *holder, const void *target, int shift, const void *field) {
  if (!target) return 0;
  int64_t d = distance(holder, target);
  int64_t unit = int64_t{1} << shift;
  if (d != 0 && d % unit == 0) {
    int64_t q = d / unit;
    if (q >= -32767 && q <= 32767) return static_cast<int16_t>(q);
  }
  return store_entry(field, target, nullptr) ? kLink16Overflow : 0;
}
