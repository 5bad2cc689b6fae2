// Level-any counts of xsl:number instructions, kept per instruction in
// document order.
#include "xslt/run/any_level_marks.h"

#include <cstring>

#include "core/memory/alloc.h"

namespace {

// Beyond this many counts an instruction keeps the ones it has.
constexpr uint32_t kMostMarks = 1u << 16;

void drop_marks(XsltAnyLevelCount &slot) {
  qv::rt_free(slot.marks);
  // Clearing the whole slot also resets its count, capacity and instruction, so the next note
  // allocates afresh and no lookup matches the old owner.
  slot = {};
}

// The index of the first count of a rank above `rank`.
uint32_t first_above(const XsltAnyLevelCount *slot, int64_t rank) {
  uint32_t low = 0, high = slot->count;
  while (low < high) {
    // With ranks 10, 20, 30 and a search for 20, the middle goes 1, then 2, and the result is 2;
    // the entry just below it, index 1, holds rank 20 itself.
    const uint32_t middle = low + (high - low) / 2;
    if (slot->marks[middle].rank <= rank)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

}  // namespace

XsltAnyLevelCount *xslt_any_level_slot(XsltTransformState *state, const XsltInstruction *instruction) {
  for (XsltAnyLevelCount &slot : state->any_counts)
    if (slot.instruction == instruction) return &slot;
  XsltAnyLevelCount &slot = state->any_counts[state->any_counts_next];
  // The turn wraps at the end of the array, so the slot filled longest ago is given up first,
  // however recently it was used.
  state->any_counts_next = (state->any_counts_next + 1) % kXsltAnyLevelCounts;
  drop_marks(slot);
  slot.instruction = instruction;
  return &slot;
}

const XsltAnyLevelMark *xslt_any_level_nearest(const XsltAnyLevelCount *slot, int64_t rank) {
  const uint32_t above = first_above(slot, rank);
  return above == 0 ? nullptr : &slot->marks[above - 1];
}

void xslt_any_level_note(XsltAnyLevelCount *slot, const XsltAnyLevelMark &mark) {
  const uint32_t at = first_above(slot, mark.rank);
  // An equal rank can only sit directly before the insertion point, since ranks are kept ascending
  // and without duplicates.
  if (at > 0 && slot->marks[at - 1].rank == mark.rank) {
    slot->marks[at - 1] = mark;
    return;
  }
  if (slot->count == slot->capacity) {
    // Capacity doubles from 16 and so lands exactly on the limit; replacing a count of a known
    // rank still works there.
    if (slot->capacity >= kMostMarks) return;
    const uint32_t grown = slot->capacity ? slot->capacity * 2 : 16;
    auto *marks = static_cast<XsltAnyLevelMark *>(qv::rt_realloc(slot->marks, grown * sizeof(XsltAnyLevelMark)));
    if (!marks) return;
    slot->marks = marks;
    slot->capacity = grown;
  }
  // The ranges overlap, hence memmove; when the new rank is the greatest, nothing is moved.
  std::memmove(slot->marks + at + 1, slot->marks + at, (slot->count - at) * sizeof(XsltAnyLevelMark));
  slot->marks[at] = mark;
  ++slot->count;
}

void xslt_any_level_free(XsltTransformState *state) {
  for (XsltAnyLevelCount &slot : state->any_counts) drop_marks(slot);
}
