// A growable array of plain records for the writers' per-call scratch
// space, doubling through the runtime allocator. Growth failures are
// reported, never hidden.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/memory/alloc.h"

template <typename T>
class ScratchArray {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved by reallocation");

 public:
  ScratchArray() = default;
  ScratchArray(const ScratchArray &) = delete;
  ScratchArray &operator=(const ScratchArray &) = delete;
  ~ScratchArray() { qv::rt_free(items_); }

  // Appends; false when the array cannot grow.
  bool push(const T &item) {
    if (count_ == capacity_ && !grow_to(capacity_ ? capacity_ * 2 : 16)) return false;
    items_[count_++] = item;
    return true;
  }
  // Room for `more` items beyond the current ones in one step; false when
  // the array cannot grow (it is then unchanged).
  bool reserve(size_t more) {
    if (more <= capacity_ - count_) return true;
    return more <= SIZE_MAX - count_ && grow_to(count_ + more);
  }
  void truncate(size_t count) {
    if (count < count_) count_ = count;
  }
  void clear() { count_ = 0; }
  T *data() { return items_; }
  const T *data() const { return items_; }
  size_t size() const { return count_; }
  T &operator[](size_t i) { return items_[i]; }
  const T &operator[](size_t i) const { return items_[i]; }
  T *begin() { return items_; }
  T *end() { return items_ + count_; }
  const T *begin() const { return items_; }
  const T *end() const { return items_ + count_; }

 private:
  bool grow_to(size_t capacity) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(capacity, sizeof(T), &bytes)) return false;
    void *grown = qv::rt_realloc(items_, bytes);
    if (!grown) return false;
    items_ = static_cast<T *>(grown);
    capacity_ = capacity;
    return true;
  }

  T *items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};
