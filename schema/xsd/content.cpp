// Checking child sequences against content models: `all` by counting,
// everything else by simulating the content automaton on state sets.
#include "schema/xsd/content.h"

#include <cstring>

#include "schema/xsd/lookup.h"
#include "schema/xsd/support.h"
#include "schema/xsd/wildcard_tokens.h"

namespace {

// Caps the climb through substitution heads, so declarations whose heads form a cycle cannot keep
// the matching loop running.
constexpr int kMaxSubstitutionHeads = 16;

bool present(const char *ns) { return ns && *ns; }
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Child order is irrelevant here, so two passes replace the automaton: the first counts how often
// each member occurs, the second looks for children that no member names. With members a (1 to 1)
// and b (0 to 1), the children b, a give 1, while a, c pass the counts and fail on c in the second
// pass.
int all_valid(const XsdParticle *root, const char *const *names, size_t count) {
  if (count == 0) {
    for (const XsdParticle *m = root->first_child; m; m = m->next_sibling)
      if (m->min_occurs > 0) return 0;
  }
  for (const XsdParticle *m = root->first_child; m; m = m->next_sibling) {
    int64_t seen = 0;
    if (m->name)
      for (size_t i = 0; i < count; ++i) seen += same(names[i], m->name);
    if (seen < m->min_occurs) return 0;
    if (m->max_occurs != -1 && seen > m->max_occurs) return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    bool member = false;
    for (const XsdParticle *m = root->first_child; m && !member; m = m->next_sibling) member = same(names[i], m->name);
    if (!member) return 0;
  }
  return 1;
}

// The automaton's transitions grouped by source state.
struct Graph {
  qv::GrowableArray<int32_t, 8> offsets;  // state -> first transition, one extra at the end
  qv::GrowableArray<XsdTransition, 8> edges;
  // A counting sort: count the edges per source, sum the counts into start offsets, then place the
  // edges. For three states and transitions leaving 0, 2 and 0, the counts 0, 2, 0, 1 become the
  // offsets 0, 2, 2, 3: state 0 owns edges 0 and 1, state 1 none, state 2 edge 2. False means an
  // array could not grow.
  bool build(XsdContentAutomaton &a) {
    int32_t states = a.next_state;
    for (int32_t i = 0; i <= states; ++i)
      if (!offsets.push(0)) return false;
    for (size_t i = 0; i < a.transitions.size(); ++i) ++offsets[static_cast<size_t>(a.transitions[i].from) + 1];
    for (int32_t i = 0; i < states; ++i) offsets[static_cast<size_t>(i) + 1] += offsets[static_cast<size_t>(i)];
    for (size_t i = 0; i < a.transitions.size(); ++i)
      if (!edges.push({})) return false;
    // Placing an edge advances its state's cursor; the cursors are a copy because offsets must
    // keep the starts for later lookups.
    qv::GrowableArray<int32_t, 8> fill;
    for (int32_t i = 0; i < states; ++i)
      if (!fill.push(offsets[static_cast<size_t>(i)])) return false;
    for (size_t i = 0; i < a.transitions.size(); ++i)
      edges[static_cast<size_t>(fill[static_cast<size_t>(a.transitions[i].from)]++)] = a.transitions[i];
    return true;
  }
};

// A set of states without duplicates; `mark` holds the generation that
// last added each state.
struct StateSet {
  qv::GrowableArray<int32_t, 8> states;
};

// Both state sets share one mark array, which describes only the set built in the current
// generation. An older set can still be read through its list, but adding to it would consult the
// wrong marks.
struct Simulation {
  Graph graph;
  qv::GrowableArray<uint32_t, 8> mark;
  uint32_t generation = 0;

  bool add(StateSet &set, int32_t s) {
    if (mark[static_cast<size_t>(s)] == generation) return true;
    mark[static_cast<size_t>(s)] = generation;
    return set.states.push(s);
  }
  // Adds every state reachable by epsilon transitions (the set grows while
  // it is walked).
  bool closure(StateSet &set) {
    // The size is read again on each turn, so states added on the way are expanded too. Epsilon
    // cycles end because add ignores a state already marked.
    for (size_t i = 0; i < set.states.size(); ++i) {
      int32_t s = set.states[i];
      for (int32_t e = graph.offsets[static_cast<size_t>(s)]; e < graph.offsets[static_cast<size_t>(s) + 1]; ++e) {
        const XsdTransition &t = graph.edges[static_cast<size_t>(e)];
        if (t.label == -1 && !add(set, t.to)) return false;
      }
    }
    return true;
  }
  // State 1 is the accepting state. The marks answer for the set filled last, so `set` must hold
  // that set's contents.
  bool contains_accepting(const StateSet &set) const { return mark[1] == generation && set.states.size(); }
};

}  // namespace

// Accepts the particle's own name or, failing that, climbs from the child's declaration through
// its substitution heads. If square has the head rectangle and rectangle the head shape, a shape
// particle accepts square on the second step. Without a schema only the direct name counts.
bool xsd_element_matches(const QuorvelXsd *xsd, const XsdParticle *particle, const char *local) {
  if (!particle->name || !local) return false;
  if (std::strcmp(particle->name, local) == 0) return true;
  const XsdElementDecl *decl = xsd ? xsd_find_element(xsd, local) : nullptr;
  for (int i = 0; decl && decl->substitution_head && i < kMaxSubstitutionHeads; ++i) {
    if (std::strcmp(decl->substitution_head, particle->name) == 0) return true;
    decl = xsd_find_element(xsd, decl->substitution_head);
  }
  return false;
}

bool xsd_wildcard_matches(const XsdParticle *wildcard, const char *ns, const char *default_tns) {
  const char *w = wildcard->wildcard_namespaces ? wildcard->wildcard_namespaces : "##any";
  const char *t = wildcard->wildcard_target_namespace ? wildcard->wildcard_target_namespace : default_tns;
  bool has_ns = present(ns), has_t = present(t);
  if (std::strcmp(w, "##any") == 0) return true;
  if (std::strcmp(w, "##local") == 0) return !has_ns;
  if (std::strcmp(w, "##targetNamespace") == 0) return has_ns && has_t && std::strcmp(ns, t) == 0;
  if (std::strcmp(w, "##other") == 0) return has_ns && (!has_t || std::strcmp(t, ns) != 0);
  for (WildcardTokens token(w, true); token.next();) {
    if (token.is("##local")) {
      if (!has_ns) return true;
    } else if (token.is("##targetNamespace")) {
      if (has_ns && has_t && std::strcmp(ns, t) == 0) return true;
    } else if (token.is("##other")) {
      if (has_ns && (!has_t || std::strcmp(t, ns) != 0)) return true;
    } else if (has_ns && token.length() == std::strlen(ns) && std::memcmp(token.token(), ns, token.length()) == 0) {
      return true;
    }
  }
  return false;
}

// Returns 1 for a match, 0 for a mismatch or when building or allocating fails, and -1 without a
// model. Outside `all` groups it advances the whole set of possible states child by child, so no
// choice ever has to be undone.
int xsd_content_valid(const QuorvelXsd *xsd, const XsdParticle *root, const char *default_tns,
                      const char *const *names, const char *const *namespaces, size_t count) {
  if (!root) return -1;
  if (root->kind == kParticleAll && root->first_child) return all_valid(root, names, count);
  XsdContentAutomaton automaton;
  automaton.xsd = xsd;
  // One more than the child count, so 4 for three children; the clamp keeps the cast and the
  // addition within int32_t.
  int32_t usable = count >= INT32_MAX - 1 ? INT32_MAX : static_cast<int32_t>(count) + 1;
  xsd_build_automaton(&automaton, root, usable);
  if (automaton.failed) return 0;
  Simulation sim;
  if (!sim.graph.build(automaton)) return 0;
  for (int32_t i = 0; i < automaton.next_state; ++i)
    if (!sim.mark.push(0)) return 0;
  StateSet current, next;
  // Marks start at 0, so the generation must not: at 0 each state would look already added and the
  // start set would stay empty.
  sim.generation = 1;
  if (!sim.add(current, 0) || !sim.closure(current)) return 0;
  for (size_t c = 0; c < count; ++c) {
    if (automaton.transitions.size() == 0) return 0;
    const char *ns = namespaces ? namespaces[c] : nullptr;
    // Makes all earlier marks stale without clearing the array; current is read from its list and
    // needs none.
    ++sim.generation;
    next.states.clear();
    for (size_t i = 0; i < current.states.size(); ++i) {
      int32_t s = current.states[i];
      for (int32_t e = sim.graph.offsets[static_cast<size_t>(s)]; e < sim.graph.offsets[static_cast<size_t>(s) + 1]; ++e) {
        const XsdTransition &t = sim.graph.edges[static_cast<size_t>(e)];
        // Only label 0 consumes a child; epsilon edges (-1) were followed by closure before this
        // step.
        if (t.label != 0) continue;
        bool match = t.particle->kind == kParticleWildcard ? xsd_wildcard_matches(t.particle, ns, default_tns)
                                                          : xsd_element_matches(xsd, t.particle, names[c]);
        if (match && !sim.add(next, t.to)) return 0;
      }
    }
    if (!sim.closure(next)) return 0;
    if (next.states.empty()) return 0;
    // Swap the two sets by moving their contents.
    current.states.clear();
    for (size_t i = 0; i < next.states.size(); ++i)
      if (!current.states.push(next.states[i])) return 0;
  }
  // No generation has begun since next was filled, so its marks also describe the copy now in
  // current.
  return sim.contains_accepting(current) ? 1 : 0;
}

// Gives -1 when there is nothing to check against: a missing argument or an element the schema
// does not declare. child_names may be NULL only when count is 0.
extern "C" QUORVEL_API int quorvel_xsd_content_valid(const QuorvelXsd *xsd, const char *element_name,
                                                     const char *const *child_names,
                                                     const char *const *child_namespaces, size_t count) {
  if (!xsd || !element_name || (count && !child_names)) return -1;
  const XsdElementDecl *decl = xsd_find_element(xsd, element_name);
  if (!decl) return -1;
  if (!decl->type_name) return 1;
  const XsdComplexType *type = nullptr;
  if (!xsd_is_builtin_name(decl->type_name) && !xsd_find_simple(xsd, decl->type_name))
    type = xsd_find_complex(xsd, decl->type_name);
  // Built-in and simple types leave `type` NULL, so like a complex type without particles they
  // admit no children.
  if (!type || !type->first_child) return count == 0 ? 1 : 0;
  return xsd_content_valid(xsd, type->first_child, xsd->target_namespace, child_names, child_namespaces, count);
}
