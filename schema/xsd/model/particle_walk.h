// Every particle of a content model, at any depth, with the model groups
// its references name: pending particle lists are kept on the heap, not
// the machine stack, and each named group is entered once, so a model of
// any depth is walked in full and references that come back to a group
// end.
#pragma once

#include "core/memory/growable_array.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/model.h"

enum class XsdWalkEnd { kFinished, kStopped, kNoMemory };

// Calls `visit(particle)` for each particle (a list, then the lists below
// it, the last found first); `visit` returns false to stop the walk.
template <typename Visit>
XsdWalkEnd xsd_walk_particles(const QuorvelXsd *xsd, const XsdParticle *root, Visit visit) {
  qv::GrowableArray<const XsdParticle *, 32> pending;
  qv::GrowableArray<const XsdModelGroup *, 16> entered;
  if (root && !pending.push(root)) return XsdWalkEnd::kNoMemory;
  while (!pending.empty()) {
    const XsdParticle *list = pending.back();
    pending.pop();
    for (const XsdParticle *p = list; p; p = p->next_sibling) {
      if (!visit(p)) return XsdWalkEnd::kStopped;
      const XsdParticle *below = nullptr;
      if (p->kind == kParticleGroupRef) {
        const XsdModelGroup *group = xsd_find_group_ns(xsd, p->name, p->ns);
        bool seen = group == nullptr;
        for (size_t i = 0; i < entered.size() && !seen; ++i) seen = entered[i] == group;
        if (!seen) {
          if (!entered.push(group)) return XsdWalkEnd::kNoMemory;
          below = group->content;
        }
      } else if (p->kind == kParticleSequence || p->kind == kParticleChoice || p->kind == kParticleAll) {
        below = p->first_child;
      }
      if (below && !pending.push(below)) return XsdWalkEnd::kNoMemory;
    }
  }
  return XsdWalkEnd::kFinished;
}
