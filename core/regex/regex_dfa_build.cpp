// Building the deterministic automaton by subset construction over the
// program's states (instruction and loop counters), one column of the
// partition at a time, with an explicit work list and a budget of steps.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/regex/regex_code_set.h"
#include "core/regex/regex_dfa.h"

namespace qv {
namespace {

// Turns a regex program into a table that RegexDfa::matches can walk. Builder::run rejects
// unsuitable programs, finds which counters matter at each instruction and gets the columns from
// regex_dfa_partition. From the start state on, it feeds one representative per column through
// closure, reduces the result with canonical_readers and looks it up with find_or_add, which
// appends unseen states to the very list run is walking. These steps share seen_, readers_ and
// accepting_, which must be cleared before each new successor. A false from any step abandons the
// table, and RegexDfa::build copies the arrays out only after run succeeds.
constexpr size_t kMaxProgram = 4096;
// Liveness keeps one bit per counter in a uint64_t, so 64 is the most it can track.
constexpr uint32_t kMaxCounters = 64;
// State ids must fit the uint16_t cells of the table.
constexpr uint32_t kMaxStates = 4096;
// Columns are numbered 0 to 254 at most, so build can store them in the uint8_t entries of
// ascii_columns_.
constexpr uint32_t kMaxColumns = 255;
// 524288 cells: up to 128 columns the limit of 4096 states decides, while 255 columns leave room
// for only 2056 states.
constexpr size_t kMaxCells = size_t{1} << 19;
constexpr size_t kStepBudget = size_t{1} << 22;

// One state's slice of pool_. With two counters a record has 3 words, so a state of 4 records
// covers 12 words from `offset`. An offset stays valid when pool_ grows, which a pointer might
// not.
struct StateRecord {
  size_t offset;  // into the pool, in words
  uint32_t count;  // program states (records of 1 + counters words)
  uint8_t accepting;
};

// Good for one run only: live_, pool_, states_ and steps_ are never reset. The program is held by
// reference and must outlive the builder.
class Builder {
 public:
  explicit Builder(const RegexProgram &program)
      : program_(program), width_(program.counters()), record_(1 + program.counters()) {}

  bool run(GrowableArray<RegexDfaSpan, 16> &spans, GrowableArray<uint16_t, 256> &table,
           GrowableArray<uint8_t, 64> &accepting, uint32_t *columns);

 private:
  bool suitable() const;
  bool compute_liveness();
  bool successor_from(int32_t pc, const uint32_t *values);
  bool closure();
  bool canonical_readers(GrowableArray<uint32_t, 64> &out);
  bool find_or_add(const GrowableArray<uint32_t, 64> &readers, bool accepting, uint32_t *id,
                   GrowableArray<uint16_t, 256> &table, uint32_t columns);
  uint64_t hash(const uint32_t *words, size_t count, bool accepting) const;
  bool rehash(size_t capacity);
  // The count runs on through liveness, closures and sorting, so the budget bounds the build as a
  // whole and not each step.
  bool spend(size_t steps) {
    steps_ += steps;
    return steps_ <= kStepBudget;
  }

  const RegexProgram &program_;
  const size_t width_;
  const size_t record_;
  size_t steps_ = 0;
  GrowableArray<uint64_t, 64> live_;      // per instruction: counters read before being reset
  GrowableArray<uint32_t, 256> pool_;     // the reader records of every state
  GrowableArray<StateRecord, 64> states_;
  GrowableArray<int32_t, 64> slots_;      // hash slots of state ids, -1 when free
  GrowableArray<uint32_t, 64> work_;      // records still to follow
  GrowableArray<uint32_t, 64> seen_;      // records followed for this successor
  GrowableArray<uint32_t, 64> readers_;   // reader records reached
  GrowableArray<uint32_t, 16> current_;   // the record being followed
  GrowableArray<uint32_t, 64> sorted_;    // canonical reader records
  GrowableArray<uint32_t, 64> order_;     // record indexes while sorting
  bool accepting_ = false;
};

bool Builder::suitable() const {
  const size_t size = program_.size();
  if (size == 0 || size > kMaxProgram || width_ > kMaxCounters || program_.start() < 0) return false;
  for (size_t pc = 0; pc < size; ++pc) {
    const RegexInstruction &instruction = program_[static_cast<int32_t>(pc)];
    if (instruction.op == kOpAnchor) return false;
    // closure accepts as soon as it reaches an end test, without looking at what follows. That is
    // right only if the match comes next, so any other successor is refused here.
    if (instruction.op == kOpAtEnd && program_[instruction.next].op != kOpMatch) return false;
  }
  return true;
}

// A counter is live at an instruction when some path from it reads the
// counter before resetting it; the others are cleared in each state.
bool Builder::compute_liveness() {
  const size_t size = program_.size();
  for (size_t pc = 0; pc < size; ++pc) {
    if (!live_.push(0)) return false;
  }
  auto live_at = [&](int32_t pc) { return pc < 0 ? uint64_t{0} : live_[static_cast<size_t>(pc)]; };
  // Repeats until no mask changes, because loops make later instructions depend on earlier ones.
  // Masks start at zero and only gain bits, so this ends. Walking backwards lets a straight run of
  // instructions settle in one pass.
  for (bool changed = true; changed;) {
    changed = false;
    if (!spend(size)) return false;
    for (size_t pc = size; pc-- > 0;) {
      const RegexInstruction &instruction = program_[static_cast<int32_t>(pc)];
      const uint64_t bit = uint64_t{1} << (instruction.counter % 64);
      uint64_t live = 0;
      switch (instruction.op) {
        case kOpTest:
        case kOpAtEnd:
        case kOpAnchor:
          live = live_at(instruction.next);
          break;
        case kOpMatch:
          break;
        case kOpSplit:
          live = live_at(instruction.next) | live_at(instruction.alt);
          break;
        case kOpCountInit:
          live = live_at(instruction.next) & ~bit;
          break;
        case kOpDecide:
          // The decision reads the counter before either branch can reset it, so the bit is live
          // here whatever the branches need.
          live = bit | live_at(instruction.next) | live_at(instruction.alt);
          break;
        case kOpCountEnd:
          live = bit | live_at(instruction.next);
          break;
      }
      if (live != live_[pc]) {
        live_[pc] = live;
        changed = true;
      }
    }
  }
  return true;
}

// Adds to seen_, readers_ and accepting_ without clearing them: run calls this once for each test
// that accepts the character, and together the calls make up one successor.
bool Builder::successor_from(int32_t pc, const uint32_t *values) {
  if (!work_.push(static_cast<uint32_t>(pc))) return false;
  for (size_t i = 0; i < width_; ++i) {
    if (!work_.push(values[i])) return false;
  }
  return closure();
}

// Follows every instruction reachable from the work list without reading a
// character, as the simulating matcher does, collecting the tests reached.
bool Builder::closure() {
  while (!work_.empty()) {
    // Takes the last record off the list. It is copied to current_ first, since the pushes below
    // overwrite or move the words of work_.
    const size_t base = work_.size() - record_;
    current_.clear();
    for (size_t i = 0; i < record_; ++i) {
      if (!current_.push(work_[base + i])) return false;
    }
    work_.truncate(base);
    uint32_t *state = current_.data() + 1;
    const auto pc = static_cast<int32_t>(current_[0]);
    bool seen = false;
    // The search below is linear, so it is charged by length: with 10 records already seen it
    // costs 11 steps.
    if (!spend(seen_.size() / record_ + 1)) return false;
    for (size_t at = 0; at < seen_.size() && !seen; at += record_) {
      seen = std::memcmp(&seen_[at], current_.data(), record_ * sizeof(uint32_t)) == 0;
    }
    if (seen) continue;
    // Must be stored before the switch changes the counters in place, or a later arrival with the
    // same values would not be recognised and a loop could be followed again.
    for (size_t i = 0; i < record_; ++i) {
      if (!seen_.push(current_[i])) return false;
    }
    const RegexInstruction &instruction = program_[pc];
    auto push = [&](int32_t next) {
      if (!work_.push(static_cast<uint32_t>(next))) return false;
      for (size_t i = 0; i < width_; ++i) {
        if (!work_.push(state[i])) return false;
      }
      return true;
    };
    switch (instruction.op) {
      case kOpTest:
        for (size_t i = 0; i < record_; ++i) {
          if (!readers_.push(current_[i])) return false;
        }
        break;
      case kOpAtEnd:
      case kOpMatch:
        // Only notes that the subject may end here. Other records still on the list go on, and
        // matches looks at the flag only after the last character.
        accepting_ = true;
        break;
      case kOpAnchor:
        return false;
      case kOpSplit:
        if (!push(instruction.alt) || !push(instruction.next)) return false;
        break;
      case kOpCountInit:
        state[instruction.counter] = 0;
        if (!push(instruction.next)) return false;
        break;
      case kOpDecide: {
        const RegexLoopChoice choice = regex_loop_choice(instruction, state[instruction.counter]);
        // Both branches may be open at once. `push` copies the counters, so the zero for leaving
        // does not reach the iterating branch, which sets its own value from `choice`.
        if (choice.leave) {
          state[instruction.counter] = 0;
          if (!push(instruction.alt)) return false;
        }
        if (choice.iterate) {
          state[instruction.counter] = choice.iterating;
          if (!push(instruction.next)) return false;
        }
        break;
      }
      case kOpCountEnd:
        // The instruction after the end of an iteration is its loop's decision, which is passed
        // along with the counter to be updated. When the call returns false, this way is dropped
        // and nothing is pushed.
        if (!regex_count_iteration(program_[instruction.next], &state[instruction.counter])) break;
        if (!push(instruction.next)) return false;
        break;
    }
  }
  return true;
}

// The reader records as one state sees them: an iteration flag no longer
// matters once a character is read, nor does a counter that is reset before
// it is read again; sorted and without repeats.
bool Builder::canonical_readers(GrowableArray<uint32_t, 64> &out) {
  const size_t count = readers_.size() / record_;
  for (size_t at = 0; at < readers_.size(); at += record_) {
    const uint64_t live = live_[readers_[at]];
    for (size_t i = 0; i < width_; ++i) {
      uint32_t &value = readers_[at + 1 + i];
      // If counter 0 is not live at instruction 7, the records {7, 3} and {7, 5} both become {7,
      // 0} and merge below. Without this, equal futures would make separate states and use up the
      // limits.
      value = (live >> i & 1) != 0 ? value & ~kRegexFreshIteration : 0;
    }
  }
  order_.clear();
  for (size_t i = 0; i < count; ++i) {
    if (!order_.push(static_cast<uint32_t>(i))) return false;
  }
  if (!spend(count * 4 + 1)) return false;
  const uint32_t *words = readers_.data();
  const size_t record = record_;
  // Sorts indexes, not records, so readers_ stays in place. The fixed order lets find_or_add
  // compare two sets word by word, however closure reached them.
  auto less = [words, record](uint32_t a, uint32_t b) {
    return std::lexicographical_compare(words + a * record, words + (a + 1) * record, words + b * record,
                                        words + (b + 1) * record);
  };
  std::sort(order_.data(), order_.data() + order_.size(), less);
  out.clear();
  for (size_t i = 0; i < order_.size(); ++i) {
    const uint32_t *record_words = words + order_[i] * record;
    // Equal records are neighbours after sorting, so comparing with the previous one is enough.
    if (i > 0 && std::equal(record_words, record_words + record, words + order_[i - 1] * record)) continue;
    for (size_t w = 0; w < record; ++w) {
      if (!out.push(record_words[w])) return false;
    }
  }
  return true;
}

// The final shift folds high bits into the low ones, which are all that the slot mask keeps.
uint64_t Builder::hash(const uint32_t *words, size_t count, bool accepting) const {
  uint64_t h = accepting ? 0x51ED27u : 0x2545F491u;
  for (size_t i = 0; i < count; ++i) h = (h ^ words[i]) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// `capacity` must be a power of two, as `capacity - 1` serves as the mask. The stored states are
// distinct, so each just takes the first free slot.
bool Builder::rehash(size_t capacity) {
  slots_.clear();
  for (size_t i = 0; i < capacity; ++i) {
    if (!slots_.push(-1)) return false;
  }
  for (size_t id = 0; id < states_.size(); ++id) {
    const StateRecord &state = states_[id];
    size_t slot = hash(&pool_[state.offset], state.count * record_, state.accepting != 0) & (capacity - 1);
    while (slots_[slot] >= 0) slot = (slot + 1) & (capacity - 1);
    slots_[slot] = static_cast<int32_t>(id);
  }
  return true;
}

// The id of the state made of `readers` (records) and `accepting`, added
// with an empty row of transitions when new.
bool Builder::find_or_add(const GrowableArray<uint32_t, 64> &readers, bool accepting, uint32_t *id,
                          GrowableArray<uint16_t, 256> &table, uint32_t columns) {
  const size_t words = readers.size();
  const uint64_t h = hash(readers.data(), words, accepting);
  size_t slot = h & (slots_.size() - 1);
  // Ends at a free slot, as at least half of them are kept free. `slot` is then where a new state
  // belongs.
  for (; slots_[slot] >= 0; slot = (slot + 1) & (slots_.size() - 1)) {
    const StateRecord &state = states_[static_cast<size_t>(slots_[slot])];
    if ((state.accepting != 0) == accepting && state.count * record_ == words &&
        std::equal(readers.data(), readers.data() + words, pool_.data() + state.offset)) {
      *id = static_cast<uint32_t>(slots_[slot]);
      return true;
    }
  }
  if (states_.size() >= kMaxStates || (states_.size() + 1) * columns > kMaxCells) return false;
  *id = static_cast<uint32_t>(states_.size());
  // The offset has to be read before the records are pushed.
  const StateRecord added{pool_.size(), static_cast<uint32_t>(words / record_), static_cast<uint8_t>(accepting)};
  for (size_t i = 0; i < words; ++i) {
    if (!pool_.push(readers[i])) return false;
  }
  if (!states_.push(added)) return false;
  for (uint32_t i = 0; i < columns; ++i) {
    if (!table.push(RegexDfa::kDead)) return false;
  }
  // The 33rd state outgrows 64 slots (66 > 64) and doubles them to 128. rehash already places the
  // new state, since it is in states_ by now, and `slot` was computed for the old size.
  if (states_.size() * 2 > slots_.size()) return rehash(slots_.size() * 2);
  slots_[slot] = static_cast<int32_t>(*id);
  return true;
}

bool Builder::run(GrowableArray<RegexDfaSpan, 16> &spans, GrowableArray<uint16_t, 256> &table,
                  GrowableArray<uint8_t, 64> &accepting, uint32_t *columns_out) {
  if (!suitable() || !compute_liveness()) return false;
  GrowableArray<uint32_t, 16> representatives;
  if (!regex_dfa_partition(program_, program_.size(), kMaxColumns, spans, representatives)) return false;
  const auto columns = static_cast<uint32_t>(representatives.size());
  if (!rehash(64)) return false;
  // Still empty at the first call below, so id 0, RegexDfa::kDead, becomes the state with no
  // readers that does not accept. Its row is never filled in and keeps leading back to itself.
  GrowableArray<uint32_t, 64> canonical;
  uint32_t id = 0;
  // The dead state (nothing left to read, no match), then the start.
  if (!find_or_add(canonical, false, &id, table, columns)) return false;
  GrowableArray<uint32_t, 16> zeros;
  for (size_t i = 0; i < width_; ++i) {
    if (!zeros.push(0)) return false;
  }
  seen_.clear();
  readers_.clear();
  accepting_ = false;
  // The start must get id 1. A program that can neither read nor accept anything would find the
  // dead state instead, and gets no table.
  if (!successor_from(program_.start(), zeros.data()) || !canonical_readers(canonical) ||
      !find_or_add(canonical, accepting_, &id, table, columns) || id != RegexDfa::kStart) {
    return false;
  }
  GrowableArray<uint32_t, 16> seed;
  // states_ doubles as the work list: find_or_add appends to it while the loop runs, and the loop
  // ends once every state has its row.
  for (size_t from = RegexDfa::kStart; from < states_.size(); ++from) {
    for (uint32_t column = 0; column < columns; ++column) {
      const uint32_t c = representatives[column];
      seen_.clear();
      readers_.clear();
      accepting_ = false;
      const StateRecord state = states_[from];
      for (uint32_t r = 0; r < state.count; ++r) {
        const size_t at = state.offset + r * record_;
        const RegexInstruction &test = program_[static_cast<int32_t>(pool_[at])];
        if (!regex_node_accepts(test.node, c)) continue;
        seed.clear();
        for (size_t i = 0; i < width_; ++i) {
          if (!seed.push(pool_[at + 1 + i])) return false;
        }
        if (!successor_from(test.next, seed.data())) return false;
      }
      // When no test accepts `c`, the empty set finds the dead state, and matches stops there.
      if (!canonical_readers(canonical) || !find_or_add(canonical, accepting_, &id, table, columns)) return false;
      table[from * columns + column] = static_cast<uint16_t>(id);
    }
  }
  for (size_t i = 0; i < states_.size(); ++i) {
    if (!accepting.push(states_[i].accepting)) return false;
  }
  *columns_out = columns;
  return true;
}

template <typename T, size_t N>
T *copy_out(const GrowableArray<T, N> &from) {
  // The extra byte keeps an empty array from asking for zero bytes, where a null result could pass
  // for a failure.
  auto *to = static_cast<T *>(rt_alloc(from.size() * sizeof(T) + 1));
  if (to != nullptr && from.size() != 0) std::memcpy(to, from.data(), from.size() * sizeof(T));
  return to;
}

}  // namespace

RegexDfa::~RegexDfa() {
  rt_free(spans_);
  rt_free(table_);
  rt_free(accepting_);
}

bool RegexDfa::build(const RegexProgram &program) {
  GrowableArray<RegexDfaSpan, 16> spans;
  GrowableArray<uint16_t, 256> table;
  GrowableArray<uint8_t, 64> accepting;
  uint32_t columns = 0;
  Builder builder(program);
  if (!builder.run(spans, table, accepting, &columns)) return false;
  spans_ = copy_out(spans);
  accepting_ = copy_out(accepting);
  table_ = copy_out(table);
  // Either all three arrays are kept or none, since built() looks at table_ alone.
  if (spans_ == nullptr || accepting_ == nullptr || table_ == nullptr) {
    rt_free(spans_);
    rt_free(accepting_);
    rt_free(table_);
    spans_ = nullptr;
    accepting_ = nullptr;
    table_ = nullptr;
    return false;
  }
  span_count_ = static_cast<uint32_t>(spans.size());
  columns_ = columns;
  states_ = static_cast<uint32_t>(accepting.size());
  // Has to come after spans_ and span_count_ are set, as column_of searches them.
  for (uint32_t b = 0; b < 128; ++b) ascii_columns_[b] = static_cast<uint8_t>(column_of(b));
  return true;
}

uint32_t RegexDfa::column_of(uint32_t c) const {
  // The last span starting at or before c (the first starts at 0).
  uint32_t low = 0;
  uint32_t high = span_count_;
  // Span `low` starts at or before c, and `high` is past the end or starts after c. With spans
  // starting at 0, 48 and 58, c = 50 moves low to 1, then high to 2, and span 1 is the answer.
  while (high - low > 1) {
    const uint32_t middle = low + (high - low) / 2;
    if (spans_[middle].first <= c) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return spans_[low].column;
}

}  // namespace qv
