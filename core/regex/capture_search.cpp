// The backtracking matcher of CaptureRegex. Choices (the other way of a
// split or a loop decision, with the position) and the old values of the
// captures and loop counters each change overwrote share one explicit
// stack; failing pops it, restoring values until a choice is found.
#include <cstring>

#include "core/regex/capture_regex.h"
#include "core/regex/regex_case.h"
#include "core/regex/regex_code_set.h"

namespace qv {
namespace {

// Steps a search may take: enough for any sensible pattern over its
// subject, few enough that a pattern of exponential cost fails quickly.
constexpr uint64_t kBaseSteps = 20'000'000;
constexpr uint64_t kStepsPerByte = 400;
// Steps a search takes before it asks the automaton whether there is a
// match at all: most searches finish well within them.
constexpr uint64_t kQuickBaseSteps = 10'000;
constexpr uint64_t kQuickStepsPerByte = 32;

struct StackEntry {
  int32_t pc;      // a choice to resume at, or -1: restore value `slot`
  uint32_t slot;
  ptrdiff_t value; // the position of a choice, or the value to restore
};

enum class RunResult { kMatch, kFail, kTooCostly };

class Backtracker {
 public:
  Backtracker(const BacktrackInstruction *code, const char *subject, size_t length, uint64_t budget)
      : code_(code), subject_(subject), length_(length), budget_(budget) {}

  bool prepare(size_t slots) {
    for (size_t i = 0; i < slots; ++i)
      if (!values_.push(-1)) return false;
    return true;
  }

  RunResult run(size_t start) {
    for (size_t i = 0; i < values_.size(); ++i) values_[i] = -1;
    stack_.clear();
    values_[0] = static_cast<ptrdiff_t>(start);
    int32_t pc = 0;
    auto pos = static_cast<ptrdiff_t>(start);
    for (;;) {
      if (++steps_ > budget_) return RunResult::kTooCostly;
      const BacktrackInstruction &in = code_[pc];
      bool ok = true;
      switch (in.op) {
        case kBtTest: {
          if (static_cast<size_t>(pos) >= length_) {
            ok = false;
            break;
          }
          const char *p = subject_ + pos;
          const uint32_t c = regex_next_code_point(p, subject_ + length_);
          ok = regex_node_accepts(in.node, c);
          pos = p - subject_;
          pc = in.next;
          break;
        }
        case kBtSplit:
          if (!choice(in.flags != 0 ? in.next : in.alt, pos)) return RunResult::kTooCostly;
          pc = in.flags != 0 ? in.alt : in.next;
          break;
        case kBtJump:
          pc = in.next;
          break;
        case kBtSave:
        case kBtIterate:
          if (!set(in.slot, pos)) return RunResult::kTooCostly;
          pc = in.next;
          break;
        case kBtLineStart:
          // In multi-line mode also after a line feed, but not after one
          // that ends the subject.
          ok = pos == 0 || ((in.flags & kRegexNodeMultiLine) != 0 && subject_[pos - 1] == '\n' &&
                            static_cast<size_t>(pos) < length_);
          pc = in.next;
          break;
        case kBtLineEnd:
          ok = static_cast<size_t>(pos) == length_ ||
               ((in.flags & kRegexNodeMultiLine) != 0 && subject_[pos] == '\n');
          pc = in.next;
          break;
        case kBtBackref:
          ok = backref(in, &pos);
          pc = in.next;
          break;
        case kBtCountInit:
          if (!set(in.slot, 0)) return RunResult::kTooCostly;
          pc = in.next;
          break;
        case kBtDecide: {
          const ptrdiff_t count = values_[in.slot];
          if (count < in.min) {
            pc = in.next;
          } else if (in.max >= 0 && count >= in.max) {
            pc = in.alt;
          } else {
            const bool lazy = (in.flags & kRegexNodeLazy) != 0;
            if (!choice(lazy ? in.next : in.alt, pos)) return RunResult::kTooCostly;
            pc = lazy ? in.alt : in.next;
          }
          break;
        }
        case kBtCountEnd:
          if (pos == values_[in.slot + 1]) {  // an empty iteration ends the loop
            pc = in.alt;
          } else {
            if (!set(in.slot, values_[in.slot] + 1)) return RunResult::kTooCostly;
            pc = in.next;
          }
          break;
        case kBtMatch:
          values_[1] = pos;
          return RunResult::kMatch;
      }
      if (ok) continue;
      // Fail: undo value changes back to the latest choice.
      for (;;) {
        if (stack_.empty()) return RunResult::kFail;
        const StackEntry entry = stack_.back();
        stack_.pop();
        if (entry.pc < 0) {
          values_[entry.slot] = entry.value;
          continue;
        }
        pc = entry.pc;
        pos = entry.value;
        break;
      }
    }
  }

  ptrdiff_t value(size_t slot) const { return values_[slot]; }

 private:
  bool choice(int32_t pc, ptrdiff_t pos) { return stack_.push(StackEntry{pc, 0, pos}); }

  bool set(uint32_t slot, ptrdiff_t value) {
    if (values_[slot] == value) return true;
    if (!stack_.push(StackEntry{-1, slot, values_[slot]})) return false;
    values_[slot] = value;
    return true;
  }

  // The text group `in.slot` captured, again at *pos; a group that took
  // no part matches the empty string.
  bool backref(const BacktrackInstruction &in, ptrdiff_t *pos) {
    const ptrdiff_t start = values_[2 * in.slot], end = values_[2 * in.slot + 1];
    if (start < 0 || end < start) return true;
    const auto size = static_cast<size_t>(end - start);
    if ((in.flags & kRegexNodeCaseless) == 0) {
      if (length_ - static_cast<size_t>(*pos) < size || std::memcmp(subject_ + *pos, subject_ + start, size) != 0)
        return false;
      *pos += static_cast<ptrdiff_t>(size);
      return true;
    }
    const char *want = subject_ + start;
    const char *want_end = subject_ + end;
    const char *have = subject_ + *pos;
    const char *have_end = subject_ + length_;
    while (want < want_end) {
      if (have >= have_end) return false;
      if (!regex_case_equal(regex_next_code_point(want, want_end), regex_next_code_point(have, have_end)))
        return false;
    }
    *pos = have - subject_;
    return true;
  }

  const BacktrackInstruction *code_;
  const char *subject_;
  size_t length_;
  uint64_t budget_;
  uint64_t steps_ = 0;
  GrowableArray<ptrdiff_t, 16> values_;
  GrowableArray<StackEntry, 64> stack_;
};

}  // namespace

RegexSearchStatus CaptureRegex::search(const char *subject, size_t length, size_t from, RegexSpan *spans) const {
  if (code_.empty() || subject == nullptr || from > length) return RegexSearchStatus::kNotFound;
  if (automaton_ready_) {
    // Backtracking is fast when it is not exponential; when it takes long,
    // the automaton tells in linear time whether it can find anything.
    const uint64_t rest = length - from;
    const RegexSearchStatus quick = backtrack(subject, length, from, spans, kQuickBaseSteps + kQuickStepsPerByte * rest);
    if (quick != RegexSearchStatus::kTooCostly) return quick;
    const int finds = regex_automaton_finds(automaton_, subject, length, from);
    if (finds == 0) return RegexSearchStatus::kNotFound;
    if (finds == 1 && spans == nullptr) return RegexSearchStatus::kFound;
  }
  return backtrack(subject, length, from, spans);
}

RegexSearchStatus CaptureRegex::backtrack(const char *subject, size_t length, size_t from, RegexSpan *spans) const {
  return backtrack(subject, length, from, spans, kBaseSteps + kStepsPerByte * static_cast<uint64_t>(length));
}

RegexSearchStatus CaptureRegex::backtrack(const char *subject, size_t length, size_t from, RegexSpan *spans,
                                          uint64_t budget) const {
  if (code_.empty() || subject == nullptr || from > length) return RegexSearchStatus::kNotFound;
  Backtracker matcher(code_.data(), subject, length, budget);
  if (!matcher.prepare(slot_count_)) return RegexSearchStatus::kTooCostly;
  // A pattern that starts with `^` outside multi-line mode can match only
  // at the start of the subject.
  const bool anchored = code_[0].op == kBtLineStart && (code_[0].flags & kRegexNodeMultiLine) == 0;
  // When every match must begin with one character test (after group
  // openings), positions whose character fails it are skipped unrun.
  size_t lead = 0;
  while (code_[lead].op == kBtSave) ++lead;
  const SchemaRegexNode *first_test = code_[lead].op == kBtTest ? code_[lead].node : nullptr;
  for (size_t start = from;;) {
    if (anchored && start != 0) return RegexSearchStatus::kNotFound;
    if (first_test != nullptr) {
      if (start >= length) return RegexSearchStatus::kNotFound;
      const char *p = subject + start;
      if (!regex_node_accepts(first_test, regex_next_code_point(p, subject + length))) {
        start = static_cast<size_t>(p - subject);
        continue;
      }
    }
    RunResult result = matcher.run(start);
    if (result == RunResult::kTooCostly) return RegexSearchStatus::kTooCostly;
    if (result == RunResult::kMatch) {
      if (spans != nullptr) {
        for (size_t k = 0; k <= groups_; ++k) {
          const ptrdiff_t s = matcher.value(2 * k), e = matcher.value(2 * k + 1);
          spans[k] = s < 0 || e < s ? RegexSpan{-1, -1} : RegexSpan{s, e};
        }
      }
      return RegexSearchStatus::kFound;
    }
    if (start >= length) return RegexSearchStatus::kNotFound;
    const char *p = subject + start;
    regex_next_code_point(p, subject + length);
    start = static_cast<size_t>(p - subject);
  }
}

}  // namespace qv
