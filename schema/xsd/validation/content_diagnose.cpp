// Telling where a child list breaks its content model and what the model
// expected there, for the messages of a failed check. Runs only after a
// check failed, so it builds its own automaton and simulates it.
#include <cstdio>
#include <cstring>

#include "schema/xsd/content/content.h"
#include "schema/xsd/content/content_graph.h"
#include "schema/xsd/validation/validate.h"

namespace {

// Appends "a, b, ..." to `out` without repeating a name; the list is cut
// (with "...") where it would not fit.
class NameList {
 public:
  // The buffer becomes an empty string at once, so the caller can read it even when nothing is
  // added; a capacity of 0 leaves it untouched.
  NameList(char *out, size_t capacity) : out_(out), capacity_(capacity) {
    if (capacity_) out_[0] = '\0';
  }
  void add(const char *name) {
    if (!name || full_ || !capacity_) return;
    size_t length = std::strlen(name);
    for (const char *p = out_; (p = std::strstr(p, name)) != nullptr; p += length)
      if ((p == out_ || p[-1] == ' ') && (p[length] == ',' || p[length] == '\0')) return;
    size_t needed = (used_ ? 2 : 0) + length;
    // Five bytes stay in reserve so that the cut mark still fits after the last name. With a
    // capacity of 16, "alpha" goes in (0 + 5 + 5 is below 16); "beta" then needs 6, and 5 + 6 + 5
    // reaches 16, so the list ends as "alpha, ...". From then on full_ turns away shorter names
    // too.
    if (used_ + needed + 5 >= capacity_) {
      append(used_ ? ", ..." : "...");
      full_ = true;
      return;
    }
    if (used_) append(", ");
    append(name);
  }
  // An element particle by its expanded name, in Clark notation.
  void add_particle(const XsdParticle *particle) {
    if (!particle->name) return;
    char clark[160];
    add(xsd_clark_name(clark, sizeof clark, particle->ns, particle->name));
  }

 private:
  void append(const char *text) {
    size_t length = std::strlen(text);
    if (used_ + length >= capacity_) length = capacity_ - used_ - 1;
    std::memcpy(out_ + used_, text, length);
    used_ += length;
    out_[used_] = '\0';
  }
  char *out_;
  size_t capacity_;
  size_t used_ = 0;
  bool full_ = false;
};

void expected_of_set(const XsdGraph &graph, const XsdStateSet &set, NameList &list) {
  for (size_t i = 0; i < set.states.size(); ++i) {
    int32_t s = set.states[i];
    // A state's transitions were added last member first: walked backwards
    // they name the members in schema order.
    for (int32_t e = graph.offsets[static_cast<size_t>(s) + 1]; e-- > graph.offsets[static_cast<size_t>(s)];) {
      // The loop's test lowers e before the body runs, so offsets of 4 and 7 visit edges 6, 5 and
      // 4. The label is tested before the particle is read: only edges labelled 0 are listed.
      const XsdTransition &t = graph.edges[static_cast<size_t>(e)];
      if (t.label != 0) continue;
      if (t.particle->kind != kParticleWildcard) {
        list.add_particle(t.particle);
        continue;
      }
      const char *namespaces = t.particle->wildcard_namespaces;
      if (!namespaces || std::strcmp(namespaces, "##any") == 0) {
        list.add("any element");
        continue;
      }
      char text[96];
      std::snprintf(text, sizeof text, "an element of %s", namespaces);
      list.add(text);
    }
  }
}

// Members of an all group may come in any order, so occurrences are counted instead of simulating
// states. The first child that no member names, or that exceeds its member's maximum, is the
// break, and the whole group is listed. If each child fits, the result is count and the list holds
// the members still below their minimum.
size_t diagnose_all(const XsdParticle *root, const char *const *names, const char *const *namespaces, size_t count,
                    NameList &list) {
  for (size_t i = 0; i < count; ++i) {
    int64_t seen = 0;
    const XsdParticle *member = nullptr;
    const char *ns = xsd_child_namespace(namespaces, i);
    for (const XsdParticle *m = root->first_child; m && !member; m = m->next_sibling)
      if (xsd_particle_names(m, names[i], ns)) member = m;
    if (member)
      for (size_t j = 0; j <= i; ++j) seen += xsd_particle_names(member, names[j], xsd_child_namespace(namespaces, j));
    // A maximum of -1 means unbounded. For members a and b, each allowed once, the children a, b,
    // a stop at index 2, where a has been seen twice.
    if (!member || (member->max_occurs != -1 && seen > member->max_occurs)) {
      for (const XsdParticle *m = root->first_child; m; m = m->next_sibling) list.add_particle(m);
      return i;
    }
  }
  for (const XsdParticle *m = root->first_child; m; m = m->next_sibling) {
    int64_t seen = 0;
    for (size_t j = 0; j < count; ++j) seen += xsd_particle_names(m, names[j], xsd_child_namespace(namespaces, j));
    if (seen < m->min_occurs) list.add_particle(m);
  }
  return count;
}

}  // namespace

// Returns the index of the first child the model cannot take, or count when the children run out
// first. A build or simulation step that fails also returns count, but with the expected list left
// empty.
size_t xsd_content_diagnose(const QuorvelXsd *xsd, const XsdParticle *root, const char *default_tns,
                            const char *const *names, const char *const *namespaces, size_t count, char *expected,
                            size_t capacity) {
  NameList list(expected, capacity);
  if (!root) return count;
  if (root->kind == kParticleAll && root->first_child) return diagnose_all(root, names, namespaces, count, list);
  XsdContentAutomaton automaton;
  automaton.xsd = xsd;
  xsd_build_automaton(&automaton, root, xsd_usable_states(count));
  XsdGraph graph;
  if (automaton.failed || !graph.build(automaton)) return count;
  XsdSimulation sim;
  sim.graph = &graph;
  XsdStateSet current, next;
  if (!sim.init(automaton.next_state)) return count;
  sim.fresh(current);
  if (!sim.add(current, 0) || !sim.closure(current)) return count;
  for (size_t c = 0; c < count; ++c) {
    if (!sim.step(xsd, current, next, names[c], xsd_child_namespace(namespaces, c), default_tns)) return count;
    // The set before the child is still in current, so it tells what could have stood there. For a
    // sequence a, b, c with children a, c, the second child empties next: the result is 1 and the
    // list names b.
    if (next.states.empty()) {
      expected_of_set(graph, current, list);
      return c;
    }
    if (!current.assign(next)) return count;
  }
  // The children ended without a mismatch, so the list names what could have followed the last
  // one.
  expected_of_set(graph, current, list);
  return count;
}
