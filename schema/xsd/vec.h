// A growable array of trivially copyable values on the library's runtime
// allocation layer; a failed growth leaves it unchanged and reports false.
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/alloc.h"

template <typename T>
class XsdVec {
  static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

 public:
  XsdVec() = default;
  ~XsdVec() { qv::rt_free(data_); }
  XsdVec(const XsdVec &) = delete;
  XsdVec &operator=(const XsdVec &) = delete;

  [[nodiscard]] bool push(const T &value) {
    if (size_ == capacity_) {
      size_t capacity = capacity_ ? capacity_ * 2 : 16;
      auto *grown = static_cast<T *>(qv::rt_realloc(data_, capacity * sizeof(T)));
      if (!grown) return false;
      data_ = grown;
      capacity_ = capacity;
    }
    data_[size_++] = value;
    return true;
  }
  T pop() { return data_[--size_]; }
  T &back() { return data_[size_ - 1]; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  T *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
