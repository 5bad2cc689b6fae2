// Ownership of a library object for the length of a test: a unique_ptr
// whose deleter is the object's own release call, e.g.
// qvtest::Owned<ElementIndex, quorvel_element_index_free>.
#pragma once

#include <memory>

namespace qvtest {

template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T *object) const {
    Release(object);
  }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace qvtest
