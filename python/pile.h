// A growable stack of trivially copyable items in interpreter memory, for
// the walks over trees that keep their own stack.
#pragma once

#include <cstddef>

#include "python/py_compat.h"

namespace qv_accel {

// A growable array of trivially copyable items in interpreter memory, in
// blocks of kBlock items: growing never moves items, and blocks of this
// size come from the reused heap, where one large block would take fresh
// pages on each call.
template <typename T>
class Pile {
 public:
  Pile() = default;
  Pile(const Pile &) = delete;
  Pile &operator=(const Pile &) = delete;
  ~Pile() {
    for (size_t i = 0; i < block_count_; ++i) PyMem_Free(blocks_[i]);
    PyMem_Free(blocks_);
  }

  bool push(const T &item) {
    if (size_ == block_count_ * kBlock && !add_block()) return false;
    (*this)[size_++] = item;
    return true;
  }
  T &back() { return (*this)[size_ - 1]; }
  void pop() { --size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T &operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

 private:
  static constexpr size_t kBlock = 1024;

  bool add_block() {
    if (block_count_ == block_capacity_) {
      size_t grown = block_capacity_ == 0 ? 16 : block_capacity_ * 2;
      auto *blocks = static_cast<T **>(PyMem_Realloc(blocks_, grown * sizeof(T *)));
      if (blocks == nullptr) return false;
      blocks_ = blocks;
      block_capacity_ = grown;
    }
    auto *block = static_cast<T *>(PyMem_Malloc(kBlock * sizeof(T)));
    if (block == nullptr) return false;
    blocks_[block_count_++] = block;
    return true;
  }

  T **blocks_ = nullptr;
  size_t block_count_ = 0;
  size_t block_capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace qv_accel
