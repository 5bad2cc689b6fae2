// A growable array of trivially copyable records on the library's runtime
// allocation layer. The first `Inline` elements live inside the object, so
// small uses never touch the heap; beyond that the storage doubles. A
// failed growth leaves the array unchanged and reports false.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/memory/alloc.h"

namespace qv {

template <typename T, size_t Inline>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved with memcpy");

 public:
  GrowableArray() = default;
  ~GrowableArray() {
    if (data_ != inline_) rt_free(data_);
  }
  GrowableArray(const GrowableArray &) = delete;
  GrowableArray &operator=(const GrowableArray &) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t index) { return data_[index]; }
  const T &operator[](size_t index) const { return data_[index]; }
  T &back() { return data_[size_ - 1]; }
  T *data() { return data_; }
  const T *data() const { return data_; }

  [[nodiscard]] bool push(const T &value) {
    if (size_ == capacity_ && !grow()) return false;
    data_[size_++] = value;
    return true;
  }
  void pop() { --size_; }
  // Drops every element from `size` on; a larger size is ignored.
  void truncate(size_t size) {
    if (size < size_) size_ = size;
  }
  void clear() { size_ = 0; }

 private:
  bool grow() {
    size_t capacity = capacity_ * 2;
    if (capacity > static_cast<size_t>(-1) / 2 / sizeof(T)) return false;
    T *grown = static_cast<T *>(data_ == inline_ ? rt_alloc(capacity * sizeof(T))
                                                 : rt_realloc(data_, capacity * sizeof(T)));
    if (grown == nullptr) return false;
    if (data_ == inline_) std::memcpy(static_cast<void *>(grown), inline_, size_ * sizeof(T));
    data_ = grown;
    capacity_ = capacity;
    return true;
  }

  T inline_[Inline];
  T *data_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = Inline;
};

}  // namespace qv
