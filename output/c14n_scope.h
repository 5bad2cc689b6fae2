// The namespace bindings in scope along a canonical writer's walk: a stack
// that each element pushes onto and that is cut back when the element
// closes, with a table from each prefix to its newest binding, so that
// looking a prefix up costs the same however many bindings are open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/scratch_array.h"

// A prefix bound to a URI; the empty prefix stands for the default
// namespace, the empty URI for none. `order` is the position in which the
// binding was collected, so that the first of each prefix can be kept
// after sorting.
struct NamespaceBinding {
  std::string_view prefix;
  std::string_view uri;
  size_t order = 0;
};

class NamespaceScope {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  NamespaceScope() = default;
  NamespaceScope(const NamespaceScope &) = delete;
  NamespaceScope &operator=(const NamespaceScope &) = delete;
  ~NamespaceScope();

  // Room for `more` bindings of new prefixes, so that pushing a large batch
  // grows the stack and the table once. False without memory.
  bool reserve(size_t more) { return more == 0 || reserve_more(more); }
  // False without memory (the scope is then unchanged).
  bool push(const NamespaceBinding &binding);
  size_t size() const { return entries_.size(); }
  // Drops the bindings from index `size` on, newest first. Most elements
  // bind nothing, so the common call returns at once.
  void truncate(size_t size) {
    if (entries_.size() > size) drop_from(size);
  }
  const NamespaceBinding &operator[](size_t index) const { return entries_[index].binding; }
  // Index of the newest binding of the prefix, or kNone.
  size_t newest(std::string_view prefix) const;
  // Index of the binding of the same prefix pushed before the one at
  // `index`, or kNone.
  size_t older(size_t index) const { return entries_[index].older; }

 private:
  struct Entry {
    NamespaceBinding binding;
    size_t older;
  };
  struct Slot {
    const char *prefix;
    size_t length;
    size_t newest;
    bool used;
  };

  bool reserve_more(size_t more);
  void drop_from(size_t size);
  Slot *find_slot(std::string_view prefix) const;
  bool reserve_slots(size_t more);

  ScratchArray<Entry> entries_;
  Slot *slots_ = nullptr;
  size_t slot_count_ = 0;  // a power of two, or 0
  size_t used_ = 0;
};
