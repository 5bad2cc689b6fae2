// Nesting guard of the constructor scans and rewrites.
//
// Direct constructors, enclosed expressions and string constructors nest as
// deep as the query text does; the routines that follow them recurse once
// per level, so each level is entered through this guard, which stops at
// the thread's nesting limit or where its stack runs short, and marks the
// whole rewrite as failed.
#pragma once

#include <cstdint>

#include "core/errors/stack_guard.h"

struct XqNesting {
  int32_t depth = 0;
  int32_t limit;
  // Set by any step that makes the rewrite unusable: too deep a nesting or
  // a start tag that cannot be read. The query then fails to compile.
  bool failed = false;

  XqNesting();
  bool enter() {
    if (depth >= limit || !qv::stack_left()) {
      failed = true;
      return false;
    }
    ++depth;
    return true;
  }
  void leave() { --depth; }
};

// RAII entry of one nesting level; `ok` tells whether it was granted.
class XqNestingLevel {
 public:
  explicit XqNestingLevel(XqNesting &nesting) : nesting_(nesting), ok_(nesting.enter()) {}
  ~XqNestingLevel() {
    if (ok_) nesting_.leave();
  }
  XqNestingLevel(const XqNestingLevel &) = delete;
  XqNestingLevel &operator=(const XqNestingLevel &) = delete;
  bool ok() const { return ok_; }

 private:
  XqNesting &nesting_;
  bool ok_;
};
