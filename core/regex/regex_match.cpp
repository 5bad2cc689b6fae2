// The matcher: a simulation of the pattern's automaton over the subject,
// one character at a time. Every way the pattern can have read the subject
// so far is kept at once as a set of states (an instruction and the loop
// counters), so no way of matching an iteration is ever given up and the
// time is the subject length times the number of distinct states, without
// backtracking and without recursion.
//
// A state's counter holds the iterations its counted loop has made, and a
// flag set when an iteration starts and cleared when a character is read:
// an iteration that ends with the flag still set matched nothing and is
// dropped (an operand that can match nothing makes its loop's minimum zero,
// so such an iteration never adds anything).
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/regex/regex_code_set.h"
#include "core/regex/regex_nfa.h"
#include "core/regex/schema_regex.h"

namespace qv {
namespace {

// The states reached at one position: each state's instruction and
// counters, and which of them read a character.
struct StateSet {
  GrowableArray<int32_t, 64> pcs;
  GrowableArray<uint32_t, 64> values;
  GrowableArray<int32_t, 64> readers;
  void clear() {
    pcs.clear();
    values.clear();
    readers.clear();
  }
};

class Simulator {
 public:
  // `origin` is where the subject truly starts, for `^` (begin may lie
  // after it); with `first_match` the run stops at the first match found.
  Simulator(const RegexProgram &program, const char *begin, const char *end, const char *origin = nullptr,
            bool first_match = false)
      : program_(program), width_(program.counters()), begin_(begin), end_(end),
        origin_(origin != nullptr ? origin : begin), first_match_(first_match) {}
  ~Simulator() { rt_free(slots_); }
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  // The end of the longest match from the start of the subject, or null.
  const char *run() {
    StateSet *current = &sets_[0];
    StateSet *next = &sets_[1];
    const char *position = begin_;
    for (size_t i = 0; i < width_; ++i) {
      if (!scratch_.push(0)) return nullptr;
    }
    new_generation();
    if (!add(*current, program_.start(), scratch_.data(), position)) return nullptr;
    while (!current->readers.empty() && position < end_ && !(first_match_ && matched_ != nullptr)) {
      const uint32_t c = regex_next_code_point(position, end_);
      next->clear();
      new_generation();
      for (size_t r = 0; r < current->readers.size(); ++r) {
        const auto index = static_cast<size_t>(current->readers[r]);
        const RegexInstruction &instruction = program_[current->pcs[index]];
        if (!regex_node_accepts(instruction.node, c)) continue;
        // Reading a character makes every running iteration non-empty.
        uint32_t *values = &current->values[index * width_];
        for (size_t i = 0; i < width_; ++i) carried_[i] = values[i] & ~kRegexFreshIteration;
        if (!add(*next, instruction.next, carried_.data(), position)) return nullptr;
      }
      StateSet *swap = current;
      current = next;
      next = swap;
    }
    return matched_;
  }

  bool prepare() {
    for (size_t i = 0; i < width_; ++i) {
      if (!carried_.push(0)) return false;
    }
    return true;
  }

 private:
  // Adds the state (pc, values) and every state reached from it without
  // reading a character; false when memory runs out.
  bool add(StateSet &set, int32_t pc, const uint32_t *values, const char *position) {
    work_pcs_.clear();
    work_values_.clear();
    if (!push_work(pc, values)) return false;
    while (!work_pcs_.empty()) {
      pc = work_pcs_.back();
      work_pcs_.pop();
      const size_t base = work_values_.size() - width_;
      for (size_t i = 0; i < width_; ++i) scratch_[i] = work_values_[base + i];
      work_values_.truncate(base);
      uint32_t *state = scratch_.data();
      int32_t index = -1;
      if (!insert(set, pc, state, &index)) return false;
      if (index < 0) continue;  // already reached
      const RegexInstruction &instruction = program_[pc];
      switch (instruction.op) {
        case kOpTest:
          if (!set.readers.push(index)) return false;
          break;
        case kOpAtEnd:
          if (position == end_ && !push_work(instruction.next, state)) return false;
          break;
        case kOpMatch:
          matched_ = position;
          break;
        case kOpAnchor:
          if (anchor_holds(instruction.node, position) && !push_work(instruction.next, state)) return false;
          break;
        case kOpSplit:
          if (!push_work(instruction.alt, state) || !push_work(instruction.next, state)) return false;
          break;
        case kOpCountInit:
          state[instruction.counter] = 0;
          if (!push_work(instruction.next, state)) return false;
          break;
        case kOpDecide: {
          const RegexLoopChoice choice = regex_loop_choice(instruction, state[instruction.counter]);
          if (choice.leave) {
            state[instruction.counter] = 0;
            if (!push_work(instruction.alt, state)) return false;
          }
          if (choice.iterate) {
            state[instruction.counter] = choice.iterating;
            if (!push_work(instruction.next, state)) return false;
          }
          break;
        }
        case kOpCountEnd:
          if (!regex_count_iteration(program_[instruction.next], &state[instruction.counter])) break;
          if (!push_work(instruction.next, state)) return false;
          break;
      }
    }
    return true;
  }

  bool anchor_holds(const SchemaRegexNode *anchor, const char *position) const {
    const bool multi_line = (anchor->flags & kRegexNodeMultiLine) != 0;
    if (anchor->kind == kRegexLineStart)
      return position == origin_ || (multi_line && position[-1] == '\n' && position < end_);
    return position == end_ || (multi_line && *position == '\n');
  }

  bool push_work(int32_t pc, const uint32_t *values) {
    if (!work_pcs_.push(pc)) return false;
    for (size_t i = 0; i < width_; ++i) {
      if (!work_values_.push(values[i])) return false;
    }
    return true;
  }

  uint64_t hash(int32_t pc, const uint32_t *values) const {
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(pc)) * 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < width_; ++i) h = (h ^ values[i]) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 31);
  }

  bool same(const StateSet &set, int32_t index, int32_t pc, const uint32_t *values) const {
    const auto at = static_cast<size_t>(index);
    if (set.pcs[at] != pc) return false;
    return width_ == 0 || std::memcmp(&set.values[at * width_], values, width_ * sizeof(uint32_t)) == 0;
  }

  void new_generation() {
    if (++generation_ == 0) {  // wrapped: forget every stamp
      for (size_t i = 0; i < capacity_; ++i) slots_[i].generation = 0;
      generation_ = 1;
    }
    used_ = 0;
  }

  // Records the state unless the set holds it: *index is its new index, or
  // -1 when it was there. False when memory runs out.
  bool insert(StateSet &set, int32_t pc, const uint32_t *values, int32_t *index) {
    if ((used_ + 1) * 2 > capacity_ && !grow(set)) return false;
    size_t slot = static_cast<size_t>(hash(pc, values)) & (capacity_ - 1);
    for (;; slot = (slot + 1) & (capacity_ - 1)) {
      if (slots_[slot].generation != generation_) break;
      if (same(set, slots_[slot].index, pc, values)) {
        *index = -1;
        return true;
      }
    }
    if (set.pcs.size() >= INT32_MAX) return false;
    const auto added = static_cast<int32_t>(set.pcs.size());
    if (!set.pcs.push(pc)) return false;
    for (size_t i = 0; i < width_; ++i) {
      if (!set.values.push(values[i])) return false;
    }
    slots_[slot] = Slot{generation_, added};
    ++used_;
    *index = added;
    return true;
  }

  bool grow(const StateSet &set) {
    const size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
    auto *slots = static_cast<Slot *>(rt_calloc(capacity, sizeof(Slot)));
    if (slots == nullptr) return false;
    for (size_t i = 0; i < capacity_; ++i) {
      if (slots_[i].generation != generation_) continue;
      const auto at = static_cast<size_t>(slots_[i].index);
      size_t slot = static_cast<size_t>(hash(set.pcs[at], &set.values[at * width_])) & (capacity - 1);
      while (slots[slot].generation == generation_) slot = (slot + 1) & (capacity - 1);
      slots[slot] = Slot{generation_, slots_[i].index};
    }
    rt_free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  struct Slot {
    uint32_t generation;
    int32_t index;
  };

  const RegexProgram &program_;
  const size_t width_;
  const char *begin_;
  const char *end_;
  const char *origin_;
  const bool first_match_;
  const char *matched_ = nullptr;
  StateSet sets_[2];
  GrowableArray<int32_t, 32> work_pcs_;
  GrowableArray<uint32_t, 32> work_values_;
  GrowableArray<uint32_t, 8> scratch_;
  GrowableArray<uint32_t, 8> carried_;
  Slot *slots_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  uint32_t generation_ = 0;
};

const char *match_range(const SchemaRegexNode *node, const char *subject, const char *end,
                        const SchemaRegexContinuation *continuation) {
  if (node == nullptr || subject == nullptr) return nullptr;
  RegexProgram program;
  if (!program.build(node, continuation)) return nullptr;
  Simulator simulator(program, subject, end);
  if (!simulator.prepare()) return nullptr;
  return simulator.run();
}

}  // namespace

int regex_automaton_finds(const RegexProgram &program, const char *subject, size_t length, size_t from) {
  if (subject == nullptr || from > length) return 0;
  Simulator simulator(program, subject + from, subject + length, subject, true);
  if (!simulator.prepare()) return -1;
  return simulator.run() != nullptr ? 1 : 0;
}

bool regex_node_accepts(const SchemaRegexNode *node, uint32_t c) {
  switch (node->kind) {
    case kRegexLiteral:
      return c == node->literal;
    case kRegexClass:
      return regex_ranges_contain(node->ranges, node->range_count, c);
    case kRegexAny:
      return c != '\n' && c != '\r';
    default:
      return false;
  }
}

const char *rre_match(const SchemaRegexNode *node, const char *subject,
                      const SchemaRegexContinuation *continuation) {
  if (subject == nullptr) return nullptr;
  return match_range(node, subject, subject + std::strlen(subject), continuation);
}

int schema_regex_matches_whole(const SchemaRegexNode *tree, const char *subject, size_t length) {
  static constexpr SchemaRegexNode kEnd{};
  const SchemaRegexContinuation end_link{&kEnd, nullptr};
  if (subject == nullptr) return 0;
  return match_range(tree, subject, subject + length, &end_link) != nullptr ? 1 : 0;
}

}  // namespace qv
