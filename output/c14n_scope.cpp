// The canonical writers' namespace scope: an open-addressing table from
// prefix to newest binding, with each binding linked to the older one of
// its prefix so that cutting the stack back restores the table.
#include "output/c14n_scope.h"

#include "core/memory/alloc.h"
#include "core/memory/pool.h"

namespace {

constexpr size_t kFirstSlotCount = 16;

}  // namespace

NamespaceScope::~NamespaceScope() { qv::rt_free(slots_); }

NamespaceScope::Slot *NamespaceScope::find_slot(std::string_view prefix) const {
  const size_t mask = slot_count_ - 1;
  for (size_t i = quorvel_fnv1a32(prefix.data(), prefix.size()) & mask;; i = (i + 1) & mask) {
    Slot *slot = &slots_[i];
    if (!slot->used || std::string_view(slot->prefix, slot->length) == prefix) return slot;
  }
}

// Room for `more` new prefixes with the table at most half full; false
// without memory, the table unchanged.
bool NamespaceScope::reserve_slots(size_t more) {
  if (more > SIZE_MAX / 4 - used_) return false;
  const size_t needed = (used_ + more) * 2;
  if (needed <= slot_count_) return true;
  size_t count = slot_count_ ? slot_count_ : kFirstSlotCount;
  while (count < needed) count *= 2;
  auto *grown = static_cast<Slot *>(qv::rt_calloc(count, sizeof(Slot)));
  if (!grown) return false;
  Slot *old = slots_;
  const size_t old_count = slot_count_;
  slots_ = grown;
  slot_count_ = count;
  for (size_t i = 0; i < old_count; ++i) {
    if (old[i].used) *find_slot(std::string_view(old[i].prefix, old[i].length)) = old[i];
  }
  qv::rt_free(old);
  return true;
}

bool NamespaceScope::reserve_more(size_t more) { return entries_.reserve(more) && reserve_slots(more); }

bool NamespaceScope::push(const NamespaceBinding &binding) {
  if (!reserve_slots(1)) return false;
  Slot *slot = find_slot(binding.prefix);
  const size_t older = slot->used ? slot->newest : kNone;
  if (!entries_.push(Entry{binding, older})) return false;
  if (!slot->used) {
    *slot = Slot{binding.prefix.data(), binding.prefix.size(), kNone, true};
    ++used_;
  }
  slot->newest = entries_.size() - 1;
  return true;
}

void NamespaceScope::drop_from(size_t size) {
  while (entries_.size() > size) {
    const Entry &entry = entries_[entries_.size() - 1];
    // A prefix keeps its slot when its last binding goes: it reads as
    // unbound, and a later push finds it again.
    find_slot(entry.binding.prefix)->newest = entry.older;
    entries_.truncate(entries_.size() - 1);
  }
}

size_t NamespaceScope::newest(std::string_view prefix) const {
  if (!slots_) return kNone;
  const Slot *slot = find_slot(prefix);
  return slot->used ? slot->newest : kNone;
}
