// The copies that same-document includes take, made before the document
// changes: XInclude 1.0 §4.5 resolves their pointers against the source
// infoset, so what an include gives never depends on the includes
// processed before it.
#pragma once

#include <cstddef>

#include "quorvel.h"

// What one same-document include selected: detached copies of elements
// (with the elements they were copied from), or why nothing can be
// included (a resource error: the fallback is taken).
struct XIncludeSnapshot {
  QuorvelNode *include;
  char *reason;  // NULL when the pointer selected something
  size_t first;  // its copies are copy(first) .. copy(first + count - 1)
  size_t count;
};

// The snapshots of one document, in the order the walk meets their
// include elements.
class XIncludeSnapshots {
 public:
  XIncludeSnapshots() = default;
  XIncludeSnapshots(const XIncludeSnapshots &) = delete;
  XIncludeSnapshots &operator=(const XIncludeSnapshots &) = delete;
  ~XIncludeSnapshots();

  // A new snapshot of the include, failed with `reason` or (reason NULL)
  // taking the copies added next. False when memory runs out.
  bool add(QuorvelNode *include, const char *reason);
  // Adds a copy to the last snapshot; false when memory runs out.
  bool add_copy(QuorvelElement *copy, QuorvelElement *source);

  // The snapshot of the include element, NULL when none was made for it.
  // Snapshots are looked for from the last one taken onwards.
  const XIncludeSnapshot *take(QuorvelNode *include);

  size_t copy_count() const { return copies_size_; }
  QuorvelElement *copy(size_t index) const { return copies_[index]; }
  QuorvelElement *source(size_t index) const { return sources_[index]; }

 private:
  XIncludeSnapshot *entries_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  QuorvelElement **copies_ = nullptr;
  QuorvelElement **sources_ = nullptr;
  size_t copies_size_ = 0;
  size_t copies_capacity_ = 0;
  size_t next_ = 0;
};
