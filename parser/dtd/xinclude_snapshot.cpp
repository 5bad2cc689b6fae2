// Storage of the same-document include snapshots.
#include "parser/dtd/xinclude_snapshot.h"

#include "core/memory/alloc.h"

namespace {

// Grows the array to hold at least one more element; false when memory
// runs out (the array is left as it was).
template <typename T>
bool reserve_one(T **array, size_t size, size_t *capacity) {
  if (size < *capacity) return true;
  // Capacities run 16, 32, 64 and so on, so repeated adds seldom reallocate.
  size_t grown = *capacity ? *capacity * 2 : 16;
  auto *bigger = static_cast<T *>(qv::rt_realloc(*array, grown * sizeof(T)));
  if (!bigger) return false;
  *array = bigger;
  *capacity = grown;
  return true;
}

}  // namespace

XIncludeSnapshots::~XIncludeSnapshots() {
  // Only the reasons and the arrays are owned here; the elements that the copies point to are not
  // freed.
  for (size_t i = 0; i < size_; ++i) qv::rt_free(entries_[i].reason);
  qv::rt_free(entries_);
  qv::rt_free(copies_);
  qv::rt_free(sources_);
}

bool XIncludeSnapshots::add(QuorvelNode *include, const char *reason) {
  if (!reserve_one(&entries_, size_, &capacity_)) return false;
  char *kept = nullptr;
  if (reason && !(kept = qv::rt_strdup(reason))) return false;
  // The range starts at the next free copy index: with 3 copies stored, first is 3, and two
  // add_copy calls make it cover 3 and 4.
  entries_[size_++] = XIncludeSnapshot{include, kept, copies_size_, 0};
  return true;
}

bool XIncludeSnapshots::add_copy(QuorvelElement *copy, QuorvelElement *source) {
  if (size_ == 0) return false;
  size_t capacity = copies_capacity_;
  if (!reserve_one(&copies_, copies_size_, &capacity)) return false;
  size_t sources_capacity = copies_capacity_;
  if (!reserve_one(&sources_, copies_size_, &sources_capacity)) return false;
  // Both arrays share one capacity, raised only after both have grown; if the second fails, the
  // old, smaller value still holds for each.
  copies_capacity_ = capacity < sources_capacity ? capacity : sources_capacity;
  copies_[copies_size_] = copy;
  sources_[copies_size_] = source;
  ++copies_size_;
  ++entries_[size_ - 1].count;
  return true;
}

const XIncludeSnapshot *XIncludeSnapshots::take(QuorvelNode *include) {
  for (size_t i = next_; i < size_; ++i) {
    if (entries_[i].include == include) {
      // Entries passed over are not searched again, while a miss leaves next_ unchanged. The
      // returned pointer lasts until an add moves the array.
      next_ = i + 1;
      return &entries_[i];
    }
  }
  return nullptr;
}
