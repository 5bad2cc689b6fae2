// Open-addressing table of element digests, keyed by element address.
#include "core/memory/alloc.h"
#include "output/digest.h"

namespace {

// Folds the high address bits into the low ones, because the mask keeps only low bits and aligned
// addresses share theirs.
size_t slot_of(const QuorvelElement *element, size_t mask) {
  uint64_t key = reinterpret_cast<uintptr_t>(element);
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  return static_cast<size_t>(key) & mask;
}

}  // namespace

DigestMemo::~DigestMemo() { qv::rt_free(slots_); }

bool DigestMemo::find(const QuorvelElement *element, uint64_t *digest) const {
  if (!capacity_) return false;
  size_t mask = capacity_ - 1;
  for (size_t i = slot_of(element, mask);; i = (i + 1) & mask) {
    if (slots_[i].element == element) {
      *digest = slots_[i].digest;
      return true;
    }
    // Entries are never removed, so a probe that meets an empty slot proves the element was not
    // recorded.
    if (!slots_[i].element) return false;
  }
}

bool DigestMemo::grow() {
  size_t capacity = capacity_ ? capacity_ * 2 : 64;
  auto *slots = static_cast<Slot *>(qv::rt_calloc(capacity, sizeof(Slot)));
  // The old table is still in place here, so earlier digests stay findable.
  if (!slots) return false;
  size_t mask = capacity - 1;
  for (size_t k = 0; k < capacity_; ++k) {
    if (!slots_[k].element) continue;
    // The wider mask can move an entry, so each is probed afresh; keys are already distinct.
    size_t i = slot_of(slots_[k].element, mask);
    while (slots[i].element) i = (i + 1) & mask;
    slots[i] = slots_[k];
  }
  qv::rt_free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

// The 33rd element in 64 slots gives 66 > 64 and doubles the table; a repeated element has its
// digest overwritten.
void DigestMemo::put(const QuorvelElement *element, uint64_t digest) {
  // Kept at most half full so that every probe ends at an empty slot.
  if ((used_ + 1) * 2 > capacity_ && !grow()) return;
  size_t mask = capacity_ - 1;
  size_t i = slot_of(element, mask);
  while (slots_[i].element && slots_[i].element != element) i = (i + 1) & mask;
  if (!slots_[i].element) ++used_;
  slots_[i] = {element, digest};
}
