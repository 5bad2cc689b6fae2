// Regular expressions as XPath and XQuery Functions and Operators 3.1
// define them (section 5.6): XML Schema's language with anchors, groups
// that capture, back-references and reluctant quantifiers, read with the
// flags s, m, i, x and q, and searched for the leftmost match with the
// first alternative and the greedy (or reluctant) choice preferred.
//
// The matcher backtracks over a compiled program with an explicit stack,
// never recursing. A search that backtracks long first asks an automaton
// of the pattern (linear time) whether there is a match at all; one that
// still takes exponential time stops with an error after a number of steps
// that grows with the subject, instead of hanging. Patterns and subjects
// are UTF-8, read by code point; offsets are in bytes. Nothing depends on
// the locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "core/regex/regex_code_set.h"
#include "core/regex/regex_nfa.h"
#include "core/regex/schema_regex.h"

namespace qv {

enum class RegexCompileStatus {
  kOk,
  kBadFlags,    // FORX0001
  kBadPattern,  // FORX0002
  kNoMemory,
  kTooDeep,     // groups nest deeper than the thread's stack allows
};

enum class RegexSearchStatus {
  kFound,
  kNotFound,
  kTooCostly,  // the step budget ran out (or memory did)
};

// A match or a group: byte offsets, both -1 for a group that took no part.
struct RegexSpan {
  ptrdiff_t start;
  ptrdiff_t end;
};

enum RegexInstructionOp : uint8_t {
  kBtTest,       // one character accepted by `node`
  kBtSplit,      // `next`, and on failure `alt`
  kBtJump,       // to `next`
  kBtSave,       // value `slot` := position
  kBtLineStart,  // `^` (flags: multi-line)
  kBtLineEnd,    // `$` (flags: multi-line)
  kBtBackref,    // the text of group `slot` again (flags: case-blind)
  kBtCountInit,  // loop counter `slot` := 0
  kBtDecide,     // iterate (`next`) or leave (`alt`) by counter `slot`
  kBtIterate,    // an iteration starts: value `slot` + 1 := position
  kBtCountEnd,   // an iteration ended: count it and decide again (`next`),
                 // or leave (`alt`) after an empty one
  kBtMatch,
};

struct BacktrackInstruction {
  RegexInstructionOp op;
  uint32_t flags;
  uint32_t slot;
  const SchemaRegexNode *node;
  int32_t next;
  int32_t alt;
  int32_t min;
  int32_t max;  // -1: unbounded
};

class CaptureRegex {
 public:
  CaptureRegex() = default;
  ~CaptureRegex() { node_free(tree_); }
  CaptureRegex(const CaptureRegex &) = delete;
  CaptureRegex &operator=(const CaptureRegex &) = delete;

  // Reads `pattern` with `flags` (null reads as none). A second call on
  // the same object is refused (kBadPattern).
  RegexCompileStatus compile(const char *pattern, const char *flags);

  // Takes a tree read with XML Schema's syntax (owned from now on, also
  // when the call fails) and compiles it to match whole subjects only, as
  // a pattern facet does: a search then succeeds only on the whole subject.
  RegexCompileStatus compile_whole(SchemaRegexNode *tree);

  // Capturing groups of the pattern.
  size_t groups() const { return groups_; }
  // The capturing group that directly encloses group k (0 for none).
  uint32_t group_parent(size_t k) const { return k < parents_.size() ? parents_[k] : 0; }
  // Searches subject[from, length) for the leftmost match; on kFound
  // spans[0] is the match and spans[k] group k, for k up to groups().
  // spans may be null when only the verdict matters.
  RegexSearchStatus search(const char *subject, size_t length, size_t from, RegexSpan *spans) const;
  // The same search by backtracking alone, without asking the automaton
  // first (the answers are the same; tests compare the two).
  RegexSearchStatus backtrack(const char *subject, size_t length, size_t from, RegexSpan *spans) const;
  // Whether the pattern matches the empty string (FORX0003 for replace,
  // tokenize and analyze-string).
  bool matches_empty() const;

 private:
  bool lay_out();
  RegexCompileStatus laid_out_status();
  bool build_automaton();
  // Backtracking within `budget` steps.
  RegexSearchStatus backtrack(const char *subject, size_t length, size_t from, RegexSpan *spans,
                              uint64_t budget) const;
  bool emit_node(const SchemaRegexNode *node);
  bool emit_plain(int op, uint32_t flags, uint32_t slot, const SchemaRegexNode *test);
  bool emit_alternation(const SchemaRegexNode *node);
  bool emit_repeat(const SchemaRegexNode *node);
  bool emit(BacktrackInstruction instruction, int32_t *pc);

  SchemaRegexNode *tree_ = nullptr;
  GrowableArray<BacktrackInstruction, 32> code_;
  GrowableArray<uint32_t, 16> parents_;
  size_t groups_ = 0;
  uint32_t counters_ = 0;
  size_t slot_count_ = 0;  // capture values, then two per counter
  bool too_deep_ = false;  // the layout ran out of stack

  // Without back-references the pattern is also an automaton, behind a
  // loop over any characters: it tells in linear time whether a search
  // finds anything, so a search whose backtracking takes long and would
  // fail stops, and one that needs no captures stops once it is known to
  // succeed.
  RegexRange everything_{0, kRegexMaxCodePoint};
  SchemaRegexNode any_{};
  SchemaRegexNode skip_{};
  SchemaRegexNode prefixed_{};
  RegexProgram automaton_;
  bool automaton_ready_ = false;
};

// Whether every letter of `flags` is one of s, m, i, x, q.
bool regex_flags_valid(const char *flags);

// The error code and words for a failed compile ("FORX0002: Invalid
// regular expression"), for messages that name the pattern after them.
const char *regex_compile_message(RegexCompileStatus status);
// The message of a search that ran out of steps or memory.
inline constexpr const char *kRegexTooCostlyMessage =
    "Regular expression search exceeded its step limit (the pattern backtracks too much)";

}  // namespace qv
