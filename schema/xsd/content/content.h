// Content models: does a sequence of child elements (local names and
// namespace URIs) fit the particle tree of a complex type?
#pragma once

#include <cstddef>
#include <cstdint>

#include "schema/xsd/model/model.h"
#include "core/memory/growable_array.h"

// 1 fits, 0 does not; -1 for a NULL root. A root `all` is checked by
// counting; any other model by simulating its automaton.
int xsd_content_valid(const QuorvelXsd *xsd, const XsdParticle *root, const char *default_tns,
                      const char *const *names, const char *const *namespaces, size_t count);

// Where a child list that does not fit breaks the model, for messages: the
// index of the first child that cannot stand where it is (`count` when the
// list ends too early), with the names the model would take there joined
// by ", " into `expected` (cut to `capacity` bytes; "" when nothing more
// may come).
size_t xsd_content_diagnose(const QuorvelXsd *xsd, const XsdParticle *root, const char *default_tns,
                            const char *const *names, const char *const *namespaces, size_t count, char *expected,
                            size_t capacity);

// Whether a wildcard stands anywhere in the model, groups included.
bool xsd_model_has_wildcard(const QuorvelXsd *xsd, const XsdParticle *root);

// For each child, the particle that takes it (`taken`, `count` entries): an
// element particle where one can, else a wildcard; NULL from the first
// child that does not fit on. False when memory runs out.
bool xsd_content_attribute(const QuorvelXsd *xsd, const XsdParticle *root, const char *default_tns,
                           const char *const *names, const char *const *namespaces, size_t count,
                           const XsdParticle **taken);

// Graphs of content models kept for the length of one validation run, so a
// model's automaton is built once and not per element. Verdicts are those
// of xsd_content_valid.
struct XsdContentCache;
XsdContentCache *xsd_content_cache_new();  // NULL when memory runs out
void xsd_content_cache_free(XsdContentCache *cache);
// As xsd_content_valid; with a NULL cache the graph is built for this check
// alone. With `symbols` (one a child, equal symbols standing for equal
// local names and namespaces through the cache's life) the cache also
// keeps a deterministic automaton per model, so a child costs one table
// lookup; without, the graph's state sets are simulated.
int xsd_content_valid_cached(XsdContentCache *cache, const QuorvelXsd *xsd, const XsdParticle *root,
                             const char *default_tns, const char *const *names, const char *const *namespaces,
                             const uint32_t *symbols, size_t count);

struct XsdTransition {
  int32_t from;
  int32_t label;  // -1 epsilon, 0 particle
  const XsdParticle *particle;
  int32_t to;
};

// The automaton of one check: start state 0, accepting state 1.
struct XsdContentAutomaton {
  int32_t next_state = 2;
  qv::GrowableArray<XsdTransition, 8> transitions;
  const QuorvelXsd *xsd = nullptr;
  bool failed = false;  // memory or the size limit ran out
};

// Builds the automaton of `root` between states 0 and 1. Occurrence bounds
// above `usable` (the number of children plus one) are lowered to it: no
// occurrence beyond the number of children can consume one, so verdicts
// stay the same while the automaton stays small.
void xsd_build_automaton(XsdContentAutomaton *automaton, const XsdParticle *root, int32_t usable);

// Stands for the namespace of a child where the caller gave none (a list of
// local names only): element particles then match by local name, and
// wildcards take the child as one in no namespace.
extern const char kXsdNamespaceNotGiven[];
// The namespace of the c-th child of a list whose namespaces may be NULL.
inline const char *xsd_child_namespace(const char *const *namespaces, size_t c) {
  return namespaces ? namespaces[c] : kXsdNamespaceNotGiven;
}

// Whether the particle's own expanded name is the child's.
bool xsd_particle_names(const XsdParticle *particle, const char *local, const char *ns);
// Whether an element particle matches a child by expanded name (local name
// and namespace `ns`, NULL or empty: none), following substitution-group
// heads (up to 16) that do not block the substitution, when the particle
// refers to a global declaration.
bool xsd_element_matches(const QuorvelXsd *xsd, const XsdParticle *particle, const char *local, const char *ns);
// Whether a wildcard particle matches a child of namespace `ns` (NULL or
// empty: none); `default_tns` stands in for a wildcard without its own.
bool xsd_wildcard_matches(const XsdParticle *wildcard, const char *ns, const char *default_tns);
