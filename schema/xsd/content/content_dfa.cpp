// The deterministic automaton built over a content graph while child lists
// run through it: a step not seen before is computed by simulating the
// graph on the state's set of graph states, and the set reached is found
// or added as a state of its own.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/content/content_graph.h"

namespace {

// Limits of one automaton; past them it gives up and the graph is
// simulated instead.
constexpr size_t kMaxStates = size_t{1} << 16;
constexpr size_t kMaxMembers = size_t{1} << 22;
constexpr size_t kMaxSteps = size_t{1} << 18;

// Both lie below -1, which is itself a stored answer (the child leads to no state), so a lookup
// can tell a step not yet computed from one known to fail.
constexpr int32_t kUnknown = -2;
constexpr int32_t kGiveUp = -3;

constexpr uint64_t kFnvBasis = 1469598103934665603ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

// The pair fills the 64-bit key without overlap, state in the high half and symbol in the low. The
// tables take the low bits as the slot, so the shift folds high bits of the product into them.
uint64_t step_hash(int32_t from, uint32_t symbol) {
  uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | symbol;
  key *= 0x9E3779B97F4A7C15ULL;
  return key ^ (key >> 29);
}

// The result depends on the order of the members, so equal sets hash alike only once sorted.
uint64_t set_hash(const int32_t *members, size_t count) {
  uint64_t h = kFnvBasis ^ count;
  for (size_t i = 0; i < count; ++i) h = (h ^ static_cast<uint32_t>(members[i])) * kFnvPrime;
  return h;
}

bool same_text(const char *a, const char *b) { return a == b || (a && b && std::strcmp(a, b) == 0); }

}  // namespace

XsdLazyDfa::~XsdLazyDfa() {
  qv::rt_free(set_slots_);
  qv::rt_free(steps_);
}

// Finds the state whose members equal `set`, or adds one. The set is sorted in place first, so
// members reached in another order, say 5 2 9 against 2 5 9, give the same hash and bytes.
// `accepting` is stored only when the state is new.
int32_t XsdLazyDfa::state_of(XsdStateSet &set, bool accepting) {
  int32_t *first = set.states.data();
  size_t count = set.states.size();
  std::sort(first, first + count);
  uint64_t h = set_hash(first, count);
  if (set_slot_count_) {
    size_t mask = set_slot_count_ - 1;
    for (size_t i = h & mask; set_slots_[i]; i = (i + 1) & mask) {
      const State &s = states_[set_slots_[i] - 1];
      if (s.count == count && std::memcmp(&members_[s.first], first, count * sizeof(int32_t)) == 0)
        return static_cast<int32_t>(set_slots_[i] - 1);
    }
  }
  if (states_.size() >= kMaxStates || members_.size() + count > kMaxMembers) return kGiveUp;
  // 64 slots serve 32 states; the 33rd asks for 66 and doubles the table to 128. Sizes stay powers
  // of two, as the masks need, and the table at most half full, so a probe always meets an empty
  // slot.
  if ((states_.size() + 1) * 2 > set_slot_count_) {
    size_t slot_count = set_slot_count_ ? set_slot_count_ * 2 : 64;
    auto *slots = static_cast<uint32_t *>(qv::rt_calloc(slot_count, sizeof(uint32_t)));
    if (!slots) return kGiveUp;
    for (size_t s = 0; s < states_.size(); ++s) {
      const State &state = states_[s];
      size_t i = set_hash(&members_[state.first], state.count) & (slot_count - 1);
      while (slots[i]) i = (i + 1) & (slot_count - 1);
      slots[i] = static_cast<uint32_t>(s + 1);
    }
    qv::rt_free(set_slots_);
    set_slots_ = slots;
    set_slot_count_ = slot_count;
  }
  State state{static_cast<uint32_t>(members_.size()), static_cast<uint32_t>(count), accepting};
  for (size_t i = 0; i < count; ++i)
    if (!members_.push(first[i])) return kGiveUp;
  if (!states_.push(state)) return kGiveUp;
  size_t mask = set_slot_count_ - 1;
  size_t i = h & mask;
  while (set_slots_[i]) i = (i + 1) & mask;
  // The size after the push is the new index plus one, which leaves 0 to mean an empty slot.
  set_slots_[i] = static_cast<uint32_t>(states_.size());
  return static_cast<int32_t>(states_.size() - 1);
}

int32_t XsdLazyDfa::find_step(uint64_t hash, int32_t from, uint32_t symbol) const {
  if (!step_slot_count_) return kUnknown;
  size_t mask = step_slot_count_ - 1;
  for (size_t i = hash & mask; steps_[i].from >= 0; i = (i + 1) & mask) {
    const Step &s = steps_[i];
    if (s.from == from && s.symbol == symbol) return s.to;
  }
  return kUnknown;
}

bool XsdLazyDfa::add_step(uint64_t hash, int32_t from, uint32_t symbol, int32_t to) {
  if (step_count_ >= kMaxSteps) return false;
  if ((step_count_ + 1) * 2 > step_slot_count_) {
    size_t slot_count = step_slot_count_ ? step_slot_count_ * 2 : 64;
    auto *slots = static_cast<Step *>(qv::rt_alloc(slot_count * sizeof(Step)));
    if (!slots) return false;
    for (size_t i = 0; i < slot_count; ++i) slots[i].from = -1;
    for (size_t j = 0; j < step_slot_count_; ++j) {
      if (steps_[j].from < 0) continue;
      size_t i = step_hash(steps_[j].from, steps_[j].symbol) & (slot_count - 1);
      while (slots[i].from >= 0) i = (i + 1) & (slot_count - 1);
      slots[i] = steps_[j];
    }
    qv::rt_free(steps_);
    steps_ = slots;
    step_slot_count_ = slot_count;
  }
  size_t mask = step_slot_count_ - 1;
  size_t i = hash & mask;
  while (steps_[i].from >= 0) i = (i + 1) & mask;
  steps_[i] = Step{from, symbol, to};
  ++step_count_;
  return true;
}

// Works out a step the table lacks: the stored members are loaded into `current_`, moved over one
// child, and the set reached is turned into a state. A step to nowhere is stored too, so meeting
// it again costs one lookup.
int32_t XsdLazyDfa::compute(int32_t from, uint32_t symbol, const char *name, const char *ns) {
  const State state = states_[static_cast<size_t>(from)];
  current_.states.clear();
  for (uint32_t i = 0; i < state.count; ++i)
    if (!current_.states.push(members_[state.first + i])) return kGiveUp;
  if (!sim_.step(xsd_, current_, next_, name, ns, default_tns_)) return kGiveUp;
  int32_t to = -1;
  if (!next_.states.empty()) {
    // accepting() reads the marks of the set built last, so it must be asked before another set is
    // started.
    to = state_of(next_, sim_.accepting(next_));
    if (to == kGiveUp) return kGiveUp;
  }
  if (!add_step(step_hash(from, symbol), from, symbol, to)) return kGiveUp;
  return to;
}

int XsdLazyDfa::run(const QuorvelXsd *xsd, const XsdGraph &graph, int32_t graph_states, const char *default_tns,
                    const char *const *names, const char *const *namespaces, const uint32_t *symbols, size_t count) {
  if (given_up_ || !symbols) return -1;
  if (!started_) {
    xsd_ = xsd;
    default_tns_ = default_tns;
    sim_.graph = &graph;
    // An early return below leaves the flag set, so later runs do not meet a half-made start
    // state.
    given_up_ = true;  // until the start state stands
    if (!sim_.init(graph_states)) return -1;
    sim_.fresh(current_);
    if (!sim_.add(current_, 0) || !sim_.closure(current_)) return -1;
    // Each list begins at state 0, so the start set must be the first one stored.
    if (state_of(current_, sim_.accepting(current_)) != 0) return -1;
    given_up_ = false;
    started_ = true;
  } else if (xsd != xsd_ || !same_text(default_tns, default_tns_) || sim_.graph != &graph) {
    // `given_up_` stays clear here: a later call with the matching schema, namespace and graph can
    // still use the states.
    return -1;
  }
  int32_t state = 0;
  for (size_t c = 0; c < count; ++c) {
    uint64_t hash = step_hash(state, symbols[c]);
    int32_t to = find_step(hash, state, symbols[c]);
    // Name and namespace are read only for a step not seen before; after that the symbol alone
    // decides.
    if (to == kUnknown) to = compute(state, symbols[c], names[c], xsd_child_namespace(namespaces, c));
    if (to == kGiveUp) {
      given_up_ = true;
      return -1;
    }
    if (to < 0) return 0;
    state = to;
  }
  return states_[static_cast<size_t>(state)].accepting ? 1 : 0;
}
