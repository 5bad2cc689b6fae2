// The content automaton's transitions grouped by source state, and the
// state-set simulation over them shared by the checks of child lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "schema/xsd/content/content.h"

struct XsdGraph {
  qv::GrowableArray<int32_t, 8> offsets;  // state -> first transition, one extra at the end
  qv::GrowableArray<XsdTransition, 8> edges;
  bool build(XsdContentAutomaton &a);
};

// Whether a transition takes a child of that local name and namespace (an
// element particle by its name, a wildcard by its namespace constraint).
bool xsd_transition_matches(const QuorvelXsd *xsd, const XsdTransition &t, const char *name, const char *ns,
                            const char *default_tns);

// The states an automaton may use for a list of `count` children.
inline int32_t xsd_usable_states(size_t count) {
  return count >= INT32_MAX - 1 ? INT32_MAX : static_cast<int32_t>(count) + 1;
}

// A set of graph states without duplicates.
struct XsdStateSet {
  qv::GrowableArray<int32_t, 8> states;
  // Becomes a copy of `other`; false when memory runs out.
  bool assign(const XsdStateSet &other) {
    states.clear();
    for (size_t i = 0; i < other.states.size(); ++i)
      if (!states.push(other.states[i])) return false;
    return true;
  }
};

// Steps state sets through a graph; `mark` holds the generation that last
// added each state.
struct XsdSimulation {
  const XsdGraph *graph = nullptr;
  qv::GrowableArray<uint32_t, 8> mark;
  uint32_t generation = 0;

  // Room for the marks of `states` states; false when memory runs out.
  bool init(int32_t states);
  // Starts a new set: marks of earlier sets no longer count.
  void fresh(XsdStateSet &set) {
    ++generation;
    set.states.clear();
  }
  bool add(XsdStateSet &set, int32_t s) {
    if (mark[static_cast<size_t>(s)] == generation) return true;
    mark[static_cast<size_t>(s)] = generation;
    return set.states.push(s);
  }
  // Adds every state reachable by epsilon transitions (the set grows while
  // it is walked).
  bool closure(XsdStateSet &set);
  // `next` (started anew) becomes the closed set of states reached from
  // `current` by one child of that local name and namespace.
  bool step(const QuorvelXsd *xsd, const XsdStateSet &current, XsdStateSet &next, const char *name, const char *ns,
            const char *default_tns);
  // Whether the set built last holds the accepting state.
  bool accepting(const XsdStateSet &set) const { return mark[1] == generation && set.states.size(); }
};

// A deterministic automaton over a graph, built while it runs: each of its
// states is a closed set of graph states, and the step from a state on a
// child is computed once, then read from a hash table keyed by the child's
// symbol. Verdicts are those of simulating the graph.
class XsdLazyDfa {
 public:
  XsdLazyDfa() = default;
  ~XsdLazyDfa();
  XsdLazyDfa(const XsdLazyDfa &) = delete;
  XsdLazyDfa &operator=(const XsdLazyDfa &) = delete;

  // 1 fits, 0 does not; -1 when this automaton cannot answer (no symbols
  // given, it grew past its limits, memory ran out, or it was built for
  // another schema or default namespace), and the graph is to be simulated
  // instead. `symbols` name each child's local name and namespace: equal
  // symbols must stand for equal pairs through the automaton's life.
  int run(const QuorvelXsd *xsd, const XsdGraph &graph, int32_t graph_states, const char *default_tns,
          const char *const *names, const char *const *namespaces, const uint32_t *symbols, size_t count);

 private:
  struct State {
    uint32_t first;  // into members_
    uint32_t count;
    bool accepting;
  };
  struct Step {
    int32_t from;  // -1: empty slot
    uint32_t symbol;
    int32_t to;  // -1: no state (the child does not fit)
  };

  int32_t state_of(XsdStateSet &set, bool accepting);
  int32_t find_step(uint64_t hash, int32_t from, uint32_t symbol) const;
  bool add_step(uint64_t hash, int32_t from, uint32_t symbol, int32_t to);
  int32_t compute(int32_t from, uint32_t symbol, const char *name, const char *ns);

  const QuorvelXsd *xsd_ = nullptr;
  const char *default_tns_ = nullptr;
  bool started_ = false;
  bool given_up_ = false;
  qv::GrowableArray<State, 8> states_;
  qv::GrowableArray<int32_t, 16> members_;  // each state's graph states, ascending
  uint32_t *set_slots_ = nullptr;           // state index + 1 by set hash, 0 empty
  size_t set_slot_count_ = 0;
  Step *steps_ = nullptr;
  size_t step_slot_count_ = 0;
  size_t step_count_ = 0;
  XsdStateSet current_, next_;
  XsdSimulation sim_;  // its marks are kept between runs
};
