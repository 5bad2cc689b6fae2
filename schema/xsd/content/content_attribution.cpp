// Which particle of a content model takes each child: the automaton's
// state sets are stepped as for the verdict, but at each child only the
// transitions of one particle are followed, an element particle before a
// wildcard (XML Schema 1.1's rule; under 1.0's unique particle attribution
// only one of them can match).
#include "schema/xsd/content/content.h"
#include "schema/xsd/content/content_graph.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/particle_walk.h"

bool xsd_model_has_wildcard(const QuorvelXsd *xsd, const XsdParticle *root) {
  // Without memory for the walk the answer is yes: the caller then runs
  // the attribution, which costs time but never a wrong verdict.
  return xsd_walk_particles(xsd, root, [](const XsdParticle *p) { return p->kind != kParticleWildcard; }) !=
         XsdWalkEnd::kFinished;
}

bool xsd_content_attribute(const QuorvelXsd *xsd, const XsdParticle *root, const char *default_tns,
                           const char *const *names, const char *const *namespaces, size_t count,
                           const XsdParticle **taken) {
  for (size_t c = 0; c < count; ++c) taken[c] = nullptr;
  if (!root || count == 0) return true;
  XsdContentAutomaton automaton;
  automaton.xsd = xsd;
  xsd_build_automaton(&automaton, root, xsd_usable_states(count));
  if (automaton.failed) return false;
  XsdGraph graph;
  if (!graph.build(automaton)) return false;
  XsdSimulation sim;
  sim.graph = &graph;
  if (!sim.init(automaton.next_state)) return false;
  XsdStateSet current, next;
  sim.fresh(current);
  if (!sim.add(current, 0) || !sim.closure(current)) return false;
  for (size_t c = 0; c < count; ++c) {
    const char *ns = xsd_child_namespace(namespaces, c);
    const XsdParticle *chosen = nullptr;
    for (size_t i = 0; i < current.states.size(); ++i) {
      const auto s = static_cast<size_t>(current.states[i]);
      for (int32_t e = graph.offsets[s]; e < graph.offsets[s + 1]; ++e) {
        const XsdTransition &t = graph.edges[static_cast<size_t>(e)];
        if (!xsd_transition_matches(xsd, t, names[c], ns, default_tns)) continue;
        if (!chosen || (chosen->kind == kParticleWildcard && t.particle->kind != kParticleWildcard))
          chosen = t.particle;
      }
    }
    if (!chosen) return true;  // the list stops fitting here
    taken[c] = chosen;
    sim.fresh(next);
    for (size_t i = 0; i < current.states.size(); ++i) {
      const auto s = static_cast<size_t>(current.states[i]);
      for (int32_t e = graph.offsets[s]; e < graph.offsets[s + 1]; ++e) {
        const XsdTransition &t = graph.edges[static_cast<size_t>(e)];
        if (t.particle == chosen && xsd_transition_matches(xsd, t, names[c], ns, default_tns) && !sim.add(next, t.to))
          return false;
      }
    }
    if (!sim.closure(next)) return false;
    if (!current.assign(next)) return false;
  }
  return true;
}
