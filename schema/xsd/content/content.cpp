// Checking child sequences against content models: `all` by counting,
// everything else by simulating the content automaton on state sets.
#include "schema/xsd/content/content.h"
#include "schema/xsd/content/content_graph.h"

#include <cstring>
#include <new>

#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/wildcard_tokens.h"

// Recognised by its address, not its text: it says that the caller gave no namespace, which
// differs from a child known to have none. Pass on this very pointer, since a copy of the string
// would be taken for an ordinary namespace.
const char kXsdNamespaceNotGiven[] = "";

namespace {

bool present(const char *ns) { return ns && *ns; }
// Two NULL namespaces are equal, and strcmp never receives NULL.
bool same_namespace(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool names_child(const char *name, const char *particle_ns, const char *local, const char *ns) {
  return name && local && std::strcmp(name, local) == 0 &&
         (ns == kXsdNamespaceNotGiven || same_namespace(particle_ns, ns));
}

// Counts the children of each member, then checks that each child has a member, in whatever order
// they come. If the only member is a required a in one namespace, a child a given with another
// namespace leaves its count at 0, and the result is 0.
int all_valid(const XsdParticle *root, const char *const *names, const char *const *namespaces, size_t count) {
  // An optional group is satisfied by no children at all.
  if (count == 0 && root->min_occurs == 0) return 1;
  if (count == 0) {
    for (const XsdParticle *m = root->first_child; m; m = m->next_sibling)
      if (m->min_occurs > 0) return 0;
  }
  for (const XsdParticle *m = root->first_child; m; m = m->next_sibling) {
    int64_t seen = 0;
    // A nameless member keeps a count of 0 and so passes only when its min_occurs is 0.
    if (m->name)
      for (size_t i = 0; i < count; ++i) seen += xsd_particle_names(m, names[i], xsd_child_namespace(namespaces, i));
    if (seen < m->min_occurs) return 0;
    // A max_occurs of -1 means unbounded and has to be excluded first, since any count is greater
    // than -1.
    if (m->max_occurs != -1 && seen > m->max_occurs) return 0;
  }
  // The counts say nothing about children that no member names, so these are looked for
  // separately.
  for (size_t i = 0; i < count; ++i) {
    bool member = false;
    for (const XsdParticle *m = root->first_child; m && !member; m = m->next_sibling)
      member = xsd_particle_names(m, names[i], xsd_child_namespace(namespaces, i));
    if (!member) return 0;
  }
  return 1;
}

}  // namespace

// Compares the particle's own name only; xsd_element_matches adds the substitution groups.
bool xsd_particle_names(const XsdParticle *particle, const char *local, const char *ns) {
  return names_child(particle->name, particle->ns, local, ns);
}

// Tries the direct name, then climbs the child's substitution heads until one names the particle;
// that first hit decides, and its bit in the blocked mask can still refuse it. With the chain
// square, rectangle, shape, a shape particle is met at i = 1, so a mask of 2 refuses square there,
// while a mask of 1 refuses it only for a rectangle particle.
bool xsd_element_matches(const QuorvelXsd *xsd, const XsdParticle *particle, const char *local, const char *ns) {
  if (!particle->name || !local) return false;
  if (xsd_particle_names(particle, local, ns)) return true;
  // Only a reference to a global declaration (a particle without a type of
  // its own) admits the members of a substitution group.
  if (!xsd || !xsd->substitution_heads || particle->type_name) return false;
  const XsdElementDecl *decl = ns == kXsdNamespaceNotGiven ? xsd_find_element(xsd, local)
                                                           : xsd_find_element_exact(xsd, local, ns ? ns : "");
  // Taken from the child's own declaration before the loop, because decl moves up the chain while
  // the bits keep counting from the child.
  const uint32_t blocked = decl ? decl->blocked_heads : 0;
  // The limit ends cyclic chains and must not exceed 32, since i is also the shift into a 32-bit
  // mask.
  for (int i = 0; decl && decl->substitution_head && i < kXsdMaxSubstitutionHeads; ++i) {
    // If the child came without a namespace, the whole climb stays on names alone; otherwise each
    // head is looked up in its own namespace.
    const char *head_ns = ns == kXsdNamespaceNotGiven ? kXsdNamespaceNotGiven : decl->substitution_head_ns;
    if (names_child(particle->name, particle->ns, decl->substitution_head, head_ns)) return !(blocked & (1u << i));
    decl = head_ns == kXsdNamespaceNotGiven ? xsd_find_element(xsd, decl->substitution_head)
                                            : xsd_find_element_exact(xsd, decl->substitution_head, head_ns ? head_ns : "");
  }
  return false;
}

bool xsd_wildcard_matches(const XsdParticle *wildcard, const char *ns, const char *default_tns) {
  // Wildcards know no "not given" state: such a child counts as having no namespace, so ##local
  // admits it and ##other does not.
  if (ns == kXsdNamespaceNotGiven) ns = nullptr;
  const char *w = wildcard->wildcard_namespaces ? wildcard->wildcard_namespaces : "##any";
  const char *t = wildcard->wildcard_target_namespace ? wildcard->wildcard_target_namespace : default_tns;
  bool has_ns = present(ns), has_t = present(t);
  if (std::strcmp(w, "##any") == 0) return true;
  if (std::strcmp(w, "##local") == 0) return !has_ns;
  // Without a target namespace, ##targetNamespace stands for no namespace.
  auto in_target = [&] { return has_t ? has_ns && std::strcmp(ns, t) == 0 : !has_ns; };
  if (std::strcmp(w, "##targetNamespace") == 0) return in_target();
  // A child without a namespace is never ##other; if there is no target namespace, any namespace
  // qualifies.
  if (std::strcmp(w, "##other") == 0) return has_ns && (!has_t || std::strcmp(t, ns) != 0);
  for (WildcardTokens token(w, true); token.next();) {
    if (token.is("##local")) {
      if (!has_ns) return true;
    } else if (token.is("##targetNamespace")) {
      if (in_target()) return true;
    } else if (token.is("##other")) {
      if (has_ns && (!has_t || std::strcmp(t, ns) != 0)) return true;
    } else if (has_ns && token.length() == std::strlen(ns) && std::memcmp(token.token(), ns, token.length()) == 0) {
      // Lengths are compared first, so a namespace that merely begins with the token does not
      // match.
      return true;
    }
  }
  return false;
}

namespace {

// Runs the children through the automaton's graph.
int simulate(const QuorvelXsd *xsd, const XsdGraph &graph, int32_t states, bool has_transitions, const char *default_tns,
             const char *const *names, const char *const *namespaces, size_t count) {
  XsdSimulation sim;
  sim.graph = &graph;
  if (!sim.init(states)) return 0;
  XsdStateSet current, next;
  sim.fresh(current);
  if (!sim.add(current, 0) || !sim.closure(current)) return 0;
  for (size_t c = 0; c < count; ++c) {
    // Tested inside the loop, so a model without transitions can still accept an empty child list.
    if (!has_transitions) return 0;
    if (!sim.step(xsd, current, next, names[c], xsd_child_namespace(namespaces, c), default_tns)) return 0;
    if (next.states.empty()) return 0;
    if (!current.assign(next)) return 0;
  }
  return sim.accepting(current) ? 1 : 0;
}

}  // namespace

// One content model's graph, built for at most `usable` - 1 children.
struct XsdContentCacheEntry {
  // The lookup key, compared by address: the cache must not outlive the particle tree, or a new
  // particle at a reused address would find an old graph.
  const XsdParticle *root;
  int32_t usable;
  int32_t states;
  bool has_transitions;
  XsdGraph graph;
  XsdLazyDfa dfa;
  XsdContentCacheEntry *next;
};

// A hash table of linked entries. Larger graphs are added in front of smaller ones for the same
// model, and the smaller ones stay until the cache is freed.
struct XsdContentCache {
  static constexpr size_t kBuckets = 128;
  XsdContentCacheEntry *buckets[kBuckets];
};

namespace {

// The entry's deterministic automaton answers where it can; the graph is
// simulated where it cannot.
int run_entry(const QuorvelXsd *xsd, XsdContentCacheEntry *e, const char *default_tns, const char *const *names,
              const char *const *namespaces, const uint32_t *symbols, size_t count) {
  int verdict = e->dfa.run(xsd, e->graph, e->states, default_tns, names, namespaces, symbols, count);
  if (verdict >= 0) return verdict;
  return simulate(xsd, e->graph, e->states, e->has_transitions, default_tns, names, namespaces, count);
}

}  // namespace

// The zeroed block makes each bucket an empty list, so no further setup is needed.
XsdContentCache *xsd_content_cache_new() {
  return static_cast<XsdContentCache *>(qv::rt_calloc(1, sizeof(XsdContentCache)));
}

void xsd_content_cache_free(XsdContentCache *cache) {
  if (!cache) return;
  for (XsdContentCacheEntry *e : cache->buckets) {
    while (e) {
      XsdContentCacheEntry *next = e->next;
      // Entries are built by placement new in rt_alloc memory, so the destructor runs by hand
      // before the block is released; next is read beforehand.
      e->~XsdContentCacheEntry();
      qv::rt_free(e);
      e = next;
    }
  }
  qv::rt_free(cache);
}

// Without a cache, a graph built for this call is dropped when it returns.
int xsd_content_valid(const QuorvelXsd *xsd, const XsdParticle *root, const char *default_tns,
                      const char *const *names, const char *const *namespaces, size_t count) {
  return xsd_content_valid_cached(nullptr, xsd, root, default_tns, names, namespaces, nullptr, count);
}

// Returns 1, 0 or -1 (no model). `all` groups are counted and never cached; other models reuse a
// graph that is large enough or build one and keep it. With a NULL cache the result is the same,
// only the graph is not kept.
int xsd_content_valid_cached(XsdContentCache *cache, const QuorvelXsd *xsd, const XsdParticle *root,
                             const char *default_tns, const char *const *names, const char *const *namespaces,
                             const uint32_t *symbols, size_t count) {
  if (!root) return -1;
  if (root->kind == kParticleAll && root->first_child) return all_valid(root, names, namespaces, count);
  int32_t usable = xsd_usable_states(count);
  XsdContentCacheEntry **bucket = nullptr;
  if (cache) {
    // The low address bits hardly differ between aligned particles, so they are dropped: 0x1000
    // and 0x1010 become 256 and 257 and land in buckets 0 and 1.
    bucket = &cache->buckets[(reinterpret_cast<uintptr_t>(root) >> 4) % XsdContentCache::kBuckets];
    // A graph built for more children also serves shorter lists: one with usable 8 covers up to 7
    // children.
    for (XsdContentCacheEntry *e = *bucket; e; e = e->next)
      if (e->root == root && e->usable >= usable) return run_entry(xsd, e, default_tns, names, namespaces, symbols, count);
    // Room for more children than this list, so that slightly longer
    // lists reuse the graph; occurrence bounds above it are never used.
    usable = usable < INT32_MAX / 2 && usable < 8 ? 8 : usable;
  }
  XsdContentAutomaton automaton;
  automaton.xsd = xsd;
  xsd_build_automaton(&automaton, root, usable);
  if (automaton.failed) return 0;
  void *block = cache ? qv::rt_alloc(sizeof(XsdContentCacheEntry)) : nullptr;
  // Reached without a cache, or when no entry could be allocated; the check then still runs on a
  // temporary graph.
  if (!block) {
    XsdGraph graph;
    if (!graph.build(automaton)) return 0;
    return simulate(xsd, graph, automaton.next_state, automaton.transitions.size() != 0, default_tns, names,
                    namespaces, count);
  }
  auto *entry = new (block) XsdContentCacheEntry{root, usable, automaton.next_state,
                                                  automaton.transitions.size() != 0, {}, {}, nullptr};
  // The entry is not linked into its bucket yet, so a failed build can destroy it without leaving
  // a dangling pointer.
  if (!entry->graph.build(automaton)) {
    entry->~XsdContentCacheEntry();
    qv::rt_free(entry);
    return 0;
  }
  // The newest graph of a model comes first, so it is found before the
  // smaller ones it replaces.
  entry->next = *bucket;
  *bucket = entry;
  return run_entry(xsd, entry, default_tns, names, namespaces, symbols, count);
}

extern "C" QUORVEL_API int quorvel_xsd_content_valid(const QuorvelXsd *xsd, const char *element_name,
                                                     const char *const *child_names,
                                                     const char *const *child_namespaces, size_t count) {
  if (!xsd || !element_name || (count && !child_names)) return -1;
  const XsdElementDecl *decl = xsd_find_element(xsd, element_name);
  if (!decl) return -1;
  // An element declared without a type name accepts any children.
  if (!decl->type_name) return 1;
  // The type is found by its expanded name: the namespace its QName names,
  // or the declaration's own where the validation walk takes that.
  const char *type_ns = decl->type_ns ? decl->type_ns : decl->target_namespace;
  const XsdComplexType *type = nullptr;
  if (!xsd_is_builtin_name(decl->type_name) && !xsd_find_simple_exact(xsd, decl->type_name, type_ns))
    type = xsd_find_complex_exact(xsd, decl->type_name, type_ns);
  // `type` is still NULL for built-in and simple types and for names that resolve to no complex
  // type; all of these admit only an empty child list.
  if (!type || !type->first_child) return count == 0 ? 1 : 0;
  return xsd_content_valid(xsd, type->first_child, xsd->target_namespace, child_names, child_namespaces, count);
}
