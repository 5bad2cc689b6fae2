/*
 * Turns the census counts into record bounds, then into bytes; the arena capacity contains the
 * same region size that the parse later carves from the pool, so both must use one formula.
 */
#include "parser/dp_sizing.h"

#include <algorithm>
#include <cstdint>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"
#include "parser/dp_state.h"

namespace {

size_t clamp_size(size_t v, size_t lo, size_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// An element record with its trailing source positions, or a leaf record.
constexpr size_t item_record(bool positions) {
  return std::max({sizeof(QuorvelElement) + (positions ? sizeof(ElementTrailingPositions) : 0),
                   sizeof(QuorvelPiRecord), sizeof(QuorvelCommentRecord)});
}

}  // namespace

RecordBound dp_record_bound(const TextCensus &c) {
  RecordBound b;
  // The spare 8 keeps each base count above zero; `<a x="1"><b/></a>` has three '<', one closing,
  // giving 10 items, 11 texts and 9 attributes.
  b.items = c.lt - c.close + 8;
  b.texts = c.lt + 8;
  b.attributes = c.assign + 8;
  b.prefixes = std::min(c.colon, b.attributes);
  b.extensions = std::min(c.colon, b.items);
  b.raw = c.rewrite ? b.attributes : 0;
  return b;
}

size_t dp_region_size(const RecordBound &b, bool positions) {
  return b.items * item_record(positions) + b.texts * sizeof(QuorvelTextRecord) + b.attributes * sizeof(QuorvelAttribute) +
         b.raw * sizeof(DpRawAttribute) + b.prefixes * sizeof(AttributePrefixInfo) +
         b.extensions * sizeof(ElementExtensionBlock);
}

bool dp_arena_capacity(size_t len, const TextCensus &census, bool positions, size_t *out) {
  // Tested before any sum is formed; on refusal *out stays unwritten.
  if (len > (SIZE_MAX >> 5)) return false;
  RecordBound b = dp_record_bound(census);
  // The 65 matches the working copy's zero padding. The sixteenth gives 50000 for 800000 bytes,
  // but never under 16384 or over 65536.
  size_t cap = len + 65 + clamp_size(len / 16, 16384, 65536);
  if (census.rewrite) cap += len / 2;
  cap += dp_region_size(b, positions) + b.prefixes * 16;
  cap += sizeof(QuorvelDocument) + sizeof(QuorvelPool) + 4096;
  *out = cap;
  return true;
}
