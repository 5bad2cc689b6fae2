// Hand-built node records for tests that must not depend on the element
// and leaf constructors: records are carved from a zeroed, 8-byte aligned
// buffer owned by the test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/records/compact_link.h"
#include "core/records/node_records.h"

namespace qvtest {

class RecordArena {
 public:
  explicit RecordArena(size_t bytes = 64 * 1024) : words_((bytes + 7) / 8, 0) {}

  void *carve(size_t size) {
    size_t words = (size + 7) / 8;
    if (used_ + words > words_.size()) std::abort();  // a test asked for more than it made room for
    void *p = &words_[used_];
    used_ += words;
    return p;
  }

  template <typename Record>
  Record *record(uint32_t kind) {
    auto *r = static_cast<Record *>(carve(sizeof(Record)));
    r->header.kind = kind;
    return r;
  }

  // An element named `name`; with `back_pointer_doc` the document is stored
  // in the 8 bytes before the name and flag2 0x40 set.
  QuorvelElement *element(const char *name, QuorvelDocument *back_pointer_doc = nullptr) {
    auto *e = record<QuorvelElement>(QUORVEL_NODE_ELEMENT);
    size_t length = std::strlen(name);
    char *slot = static_cast<char *>(carve(sizeof(QuorvelDocument *) + length + 1));
    std::memcpy(slot, &back_pointer_doc, sizeof back_pointer_doc);
    char *copy = slot + sizeof(QuorvelDocument *);
    std::memcpy(copy, name, length + 1);
    link_store(e, &e->local_name, copy);
    e->name_length = static_cast<uint8_t>(length);
    if (back_pointer_doc) e->flags2 |= kElementNameBackPointer;
    return e;
  }

 private:
  std::vector<uint64_t> words_;
  size_t used_ = 0;
};

// Makes `child` a child of `parent` (parent link only; enough for climbs).
inline void set_parent(QuorvelElement *child, QuorvelElement *parent) {
  link_store(child, &child->parent, parent);
}

}  // namespace qvtest
