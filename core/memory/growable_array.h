// A growable array of trivially copyable records on the library's runtime
// allocation layer. The first `Inline` elements live inside the object, so
// small uses never touch the heap; beyond that the storage doubles (an
// array with no inline room starts at 16 on the heap). A failed growth
// leaves the array unchanged and reports false.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/memory/alloc.h"

namespace qv {

namespace growable_detail {

template <typename T, size_t Inline>
struct InlineRoom {
  T items[Inline];
  T *get() { return items; }
};

template <typename T>
struct InlineRoom<T, 0> {
  T *get() { return nullptr; }
};

}  // namespace growable_detail

template <typename T, size_t Inline>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved with memcpy");

 public:
  GrowableArray() = default;
  ~GrowableArray() {
    if (data_ != inline_.get()) rt_free(data_);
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
  T *begin() { return data_; }
  T *end() { return data_ + size_; }
  const T *begin() const { return data_; }
  const T *end() const { return data_ + size_; }

  [[nodiscard]] bool push(const T &value) {
    if (size_ == capacity_ && !grow_to(capacity_ != 0 ? capacity_ * 2 : 16)) return false;
    data_[size_++] = value;
    return true;
  }
  // Room for `more` elements beyond the current ones in one step; false
  // when the array cannot grow (it is then unchanged).
  [[nodiscard]] bool reserve(size_t more) {
    if (more <= capacity_ - size_) return true;
    if (more > static_cast<size_t>(-1) - size_) return false;
    const size_t doubled = capacity_ != 0 ? capacity_ * 2 : 16;
    return grow_to(size_ + more > doubled ? size_ + more : doubled);
  }
  // Appends `count` elements in one step; false (and the array unchanged)
  // when it cannot grow.
  [[nodiscard]] bool append(const T *values, size_t count) {
    if (!reserve(count)) return false;
    if (count != 0) std::memcpy(static_cast<void *>(data_ + size_), values, count * sizeof(T));
    size_ += count;
    return true;
  }
  void pop() { --size_; }
  // Drops every element from `size` on; a larger size is ignored.
  void truncate(size_t size) {
    if (size < size_) size_ = size;
  }
  void clear() { size_ = 0; }
  // Hands the heap block over to the caller (rt_free; NULL when nothing was
  // ever pushed) and leaves the array empty. Arrays with inline room have
  // no block of their own to give.
  T *release() {
    static_assert(Inline == 0, "only an array without inline room owns all of its storage");
    T *block = data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return block;
  }

 private:
  bool grow_to(size_t capacity) {
    if (capacity > static_cast<size_t>(-1) / 2 / sizeof(T)) return false;
    T *grown = nullptr;
    if constexpr (Inline != 0) {
      if (data_ == inline_.get()) {
        grown = static_cast<T *>(rt_alloc(capacity * sizeof(T)));
        if (grown == nullptr) return false;
        std::memcpy(static_cast<void *>(grown), inline_.get(), size_ * sizeof(T));
        data_ = grown;
        capacity_ = capacity;
        return true;
      }
    }
    // Without inline room the first block is a reallocation of NULL.
    grown = static_cast<T *>(rt_realloc(data_, capacity * sizeof(T)));
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
  }

  [[no_unique_address]] growable_detail::InlineRoom<T, Inline> inline_;
  T *data_ = inline_.get();
  size_t size_ = 0;
  size_t capacity_ = Inline;
};

}  // namespace qv
