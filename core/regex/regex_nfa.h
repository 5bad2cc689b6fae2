// A pattern tree (and the nodes of a continuation chain after it) laid out
// as a Thompson automaton: character tests, splits, and counted loops whose
// iteration numbers live in per-thread counters, so `a{2,1000000}` costs
// three instructions rather than a million copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "core/regex/schema_regex.h"

namespace qv {

enum RegexOp : uint32_t {
  kOpTest,       // take one character accepted by `node`, then `next`
  kOpAtEnd,      // only at the end of the subject, then `next`
  kOpSplit,      // both `next` and `alt`
  kOpCountInit,  // counter := 0, then `next` (the loop's decision)
  kOpDecide,     // iterate (`next`) and/or leave (`alt`) by the counter
  kOpCountEnd,   // one iteration done: count it, back to `next` (the decision)
  kOpMatch,      // the whole pattern (and chain) matched
  kOpAnchor,     // XPath's `^` or `$` (the anchor `node`) holds here, then `next`
};

struct RegexInstruction {
  RegexOp op;
  uint32_t counter;  // kOpCountInit, kOpDecide, kOpCountEnd
  const SchemaRegexNode *node;  // kOpTest
  int32_t next;
  int32_t alt;
  int32_t min;  // kOpDecide: iterations required
  int32_t max;  // kOpDecide: iterations allowed, -1 unbounded
};

class RegexProgram {
 public:
  // Lays out `tree` followed by each node of `continuation`; false when
  // memory runs out. Works with an explicit stack, whatever the tree depth.
  bool build(const SchemaRegexNode *tree, const SchemaRegexContinuation *continuation);

  const RegexInstruction &operator[](int32_t pc) const { return code_[static_cast<size_t>(pc)]; }
  int32_t start() const { return start_; }
  size_t size() const { return code_.size(); }
  uint32_t counters() const { return counters_; }

 private:
  struct Compiled {
    int32_t entry;
    bool nullable;
  };
  bool compile(const SchemaRegexNode *node, int32_t next, Compiled *out);
  bool emit(RegexInstruction instruction, int32_t *pc);

  GrowableArray<RegexInstruction, 32> code_;
  int32_t start_ = -1;
  uint32_t counters_ = 0;
};

// A counted loop's counter holds its iterations, with this bit set while
// the running iteration has read no character yet.
inline constexpr uint32_t kRegexFreshIteration = 0x80000000u;

// What a loop's decision allows for a counter value: leaving the loop
// (with the counter reset) and starting one more iteration (`iterating`
// is then the counter's value).
struct RegexLoopChoice {
  bool leave;
  bool iterate;
  uint32_t iterating;
};

inline RegexLoopChoice regex_loop_choice(const RegexInstruction &decide, uint32_t value) {
  const uint32_t count = value & ~kRegexFreshIteration;
  return RegexLoopChoice{count >= static_cast<uint32_t>(decide.min),
                         decide.max < 0 || count < static_cast<uint32_t>(decide.max), count | kRegexFreshIteration};
}

// Counts the iteration that ends with the counter at *value; false when it
// read nothing (it adds nothing and is dropped). Beyond the minimum of an
// unbounded loop the number no longer matters and stays at the minimum.
inline bool regex_count_iteration(const RegexInstruction &decide, uint32_t *value) {
  if ((*value & kRegexFreshIteration) != 0) return false;
  uint32_t count = *value + 1;
  if (decide.max < 0 && count > static_cast<uint32_t>(decide.min)) count = static_cast<uint32_t>(decide.min);
  *value = count;
  return true;
}

// Runs a program over subject[from, length) and stops at the first match
// it reaches, `^` holding only at the subject's true start: 1 when it
// reaches one, 0 when not, -1 when memory runs out. Built over a pattern
// that starts with a loop over every character, this tells in linear time
// whether the pattern matches anywhere.
int regex_automaton_finds(const RegexProgram &program, const char *subject, size_t length, size_t from);

}  // namespace qv
