// A set of (namespace, name) pairs with heap copies of both, for the
// reference check and for remembering documents already read.
#pragma once

#include <cstddef>
#include <cstdint>

class XsdNameSet {
 public:
  XsdNameSet() = default;
  ~XsdNameSet();
  XsdNameSet(const XsdNameSet &) = delete;
  XsdNameSet &operator=(const XsdNameSet &) = delete;

  // Adds the pair; false only when memory ran out.
  bool add(const char *ns, const char *name);
  bool contains(const char *ns, const char *name) const;
  size_t size() const { return count_; }
  // The number kept with the pair (0 after add), or -1 when absent.
  long value(const char *ns, const char *name) const;
  // Adds the pair or replaces its number; false only when memory ran out.
  bool set_value(const char *ns, const char *name, long value);

 private:
  struct Slot {
    char *key;  // namespace, NUL, name
    size_t length;
    uint64_t hash;
    long value;
  };
  const Slot *find(const char *key, size_t length, uint64_t hash) const;
  bool grow();
  Slot *slots_ = nullptr;
  size_t capacity_ = 0;
  size_t count_ = 0;
};
