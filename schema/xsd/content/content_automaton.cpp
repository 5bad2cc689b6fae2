// Building the content automaton without recursion: a work list of
// particles to connect between two states.
#include "schema/xsd/content/content.h"
#include "schema/xsd/model/lookup.h"

namespace {

// Transitions one automaton may hold (some 50 MB with its index); a check
// whose model needs more answers "does not fit".
constexpr size_t kMaxTransitions = size_t{1} << 20;

struct Work {
  const XsdParticle *particle;
  int32_t from;
  int32_t to;
  bool occurrence;  // with its occurrence bounds, else its body alone
  int group_depth;
};

struct Builder {
  XsdContentAutomaton *a;
  int32_t usable;
  // References nested deeper than the schema has groups come back to a
  // group: such a cycle (refused when the schema compiles) ends there.
  int group_limit;
  qv::GrowableArray<Work, 8> work;

  bool room() {
    if (a->failed) return false;
    if (a->transitions.size() >= kMaxTransitions || a->next_state >= INT32_MAX - 1) a->failed = true;
    return !a->failed;
  }
  int32_t state() { return room() ? a->next_state++ : 0; }
  void edge(int32_t from, int32_t label, const XsdParticle *p, int32_t to) {
    if (room() && !a->transitions.push({from, label, p, to})) a->failed = true;
  }
  void epsilon(int32_t from, int32_t to) { edge(from, -1, nullptr, to); }
  void later(const XsdParticle *p, int32_t from, int32_t to, bool occurrence, int depth) {
    if (room() && !work.push({p, from, to, occurrence, depth})) a->failed = true;
  }

  void occurrence(const Work &w);
  void body(const Work &w);
  void run(const XsdParticle *root);
};

void Builder::occurrence(const Work &w) {
  const XsdParticle *p = w.particle;
  int32_t min = p->min_occurs < usable ? p->min_occurs : usable;
  // A bound no list of fewer than `usable` children can reach is a loop:
  // the same lists pass, and large bounds nested in one another do not
  // multiply into copies of their bodies.
  int32_t max = p->max_occurs == -1 || p->max_occurs >= usable ? -1 : p->max_occurs;
  int32_t x = w.from;
  for (int32_t i = 0; i < min && !a->failed; ++i) {
    int32_t s = state();
    later(p, x, s, false, w.group_depth);
    x = s;
  }
  if (max == -1) {
    int32_t loop = state();
    epsilon(x, loop);
    later(p, loop, loop, false, w.group_depth);
    x = loop;
  } else {
    for (int32_t i = min < 0 ? 0 : min; i < max && !a->failed; ++i) {
      epsilon(x, w.to);
      int32_t s = state();
      later(p, x, s, false, w.group_depth);
      x = s;
    }
  }
  epsilon(x, w.to);
}

void Builder::body(const Work &w) {
  const XsdParticle *p = w.particle;
  switch (p->kind) {
    case kParticleElement:
    case kParticleWildcard:
      edge(w.from, 0, p, w.to);
      return;
    case kParticleChoice:
      if (!p->first_child) epsilon(w.from, w.to);
      for (const XsdParticle *m = p->first_child; m; m = m->next_sibling) later(m, w.from, w.to, true, w.group_depth);
      return;
    case kParticleGroupRef: {
      const XsdModelGroup *group = xsd_find_group_ns(a->xsd, p->name, p->ns);
      if (!group || !group->content || w.group_depth > group_limit) {
        epsilon(w.from, w.to);
        return;
      }
      later(group->content, w.from, w.to, false, w.group_depth + 1);
      return;
    }
    default: {  // sequence, and an `all` below the root, read in order
      const XsdParticle *wildcard =
          p->open_content && (p->open_content_mode == 1 || p->open_content_mode == 2) ? p->open_content : nullptr;
      if (wildcard && p->open_content_mode == 2) edge(w.from, 0, wildcard, w.from);
      if (!p->first_child) epsilon(w.from, w.to);
      int32_t current = w.from;
      for (const XsdParticle *m = p->first_child; m; m = m->next_sibling) {
        int32_t target = m->next_sibling ? state() : w.to;
        later(m, current, target, true, w.group_depth);
        if (wildcard && p->open_content_mode == 2 && target != w.to) edge(target, 0, wildcard, target);
        current = target;
      }
      if (wildcard && !(p->open_content_mode == 2 && w.to == w.from)) edge(w.to, 0, wildcard, w.to);
      return;
    }
  }
}

void Builder::run(const XsdParticle *root) {
  later(root, 0, 1, true, 0);
  while (!work.empty() && !a->failed) {
    Work w = work.back();
    work.pop();
    if (w.occurrence)
      occurrence(w);
    else
      body(w);
  }
}

}  // namespace

void xsd_build_automaton(XsdContentAutomaton *automaton, const XsdParticle *root, int32_t usable) {
  int groups = 0;
  for (const XsdModelGroup *g = automaton->xsd ? automaton->xsd->groups : nullptr; g && groups < INT32_MAX - 1;
       g = g->next)
    ++groups;
  Builder builder{automaton, usable, groups, {}};
  builder.run(root);
}
