// The content automaton's graph and the state-set simulation over it.
#include "schema/xsd/content/content_graph.h"

// A counting sort by source state. Sources 0, 2, 0 among three states give offsets 0 2 2 3: state
// 0 owns edges 0 and 1, state 1 none, state 2 edge 2. Both arrays must start empty, since entries
// are appended.
bool XsdGraph::build(XsdContentAutomaton &a) {
  int32_t states = a.next_state;
  for (int32_t i = 0; i <= states; ++i)
    if (!offsets.push(0)) return false;
  for (size_t i = 0; i < a.transitions.size(); ++i) ++offsets[static_cast<size_t>(a.transitions[i].from) + 1];
  for (int32_t i = 0; i < states; ++i) offsets[static_cast<size_t>(i) + 1] += offsets[static_cast<size_t>(i)];
  for (size_t i = 0; i < a.transitions.size(); ++i)
    if (!edges.push({})) return false;
  qv::GrowableArray<int32_t, 8> fill;
  for (int32_t i = 0; i < states; ++i)
    if (!fill.push(offsets[static_cast<size_t>(i)])) return false;
  for (size_t i = 0; i < a.transitions.size(); ++i)
    edges[static_cast<size_t>(fill[static_cast<size_t>(a.transitions[i].from)]++)] = a.transitions[i];
  return true;
}

bool xsd_transition_matches(const QuorvelXsd *xsd, const XsdTransition &t, const char *name, const char *ns,
                            const char *default_tns) {
  // Epsilon transitions carry a null particle, so they must be turned away before it is read.
  if (t.label != 0) return false;
  return t.particle->kind == kParticleWildcard ? xsd_wildcard_matches(t.particle, ns, default_tns)
                                               : xsd_element_matches(xsd, t.particle, name, ns);
}

// Marks and generation both start at 0, so fresh() has to come before the first add(), which would
// otherwise take every state as already present.
bool XsdSimulation::init(int32_t states) {
  mark.clear();
  generation = 0;
  for (int32_t i = 0; i < states; ++i)
    if (!mark.push(0)) return false;
  return true;
}

// `set` must be the one started last, as add() checks against its marks. Epsilon cycles end
// because a marked state is not appended again.
bool XsdSimulation::closure(XsdStateSet &set) {
  for (size_t i = 0; i < set.states.size(); ++i) {
    int32_t s = set.states[i];
    for (int32_t e = graph->offsets[static_cast<size_t>(s)]; e < graph->offsets[static_cast<size_t>(s) + 1]; ++e) {
      const XsdTransition &t = graph->edges[static_cast<size_t>(e)];
      if (t.label == -1 && !add(set, t.to)) return false;
    }
  }
  return true;
}

bool XsdSimulation::step(const QuorvelXsd *xsd, const XsdStateSet &current, XsdStateSet &next, const char *name,
                         const char *ns, const char *default_tns) {
  // This clears `next`, so it must not be the same object as `current`.
  fresh(next);
  for (size_t i = 0; i < current.states.size(); ++i) {
    int32_t s = current.states[i];
    for (int32_t e = graph->offsets[static_cast<size_t>(s)]; e < graph->offsets[static_cast<size_t>(s) + 1]; ++e) {
      const XsdTransition &t = graph->edges[static_cast<size_t>(e)];
      if (xsd_transition_matches(xsd, t, name, ns, default_tns) && !add(next, t.to)) return false;
    }
  }
  return closure(next);
}
