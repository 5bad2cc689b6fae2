// Copying and releasing particle lists without recursion.
#include "schema/xsd/reading/particles.h"

#include "core/memory/alloc.h"
#include "schema/xsd/model/support.h"
#include "core/memory/growable_array.h"
#include "schema/xsd/values/xquery_tests.h"

void xsd_assertions_free(XsdAssertion *list) {
  while (list) {
    XsdAssertion *next = list->next;
    qv::rt_free(list->test);
    xsd_xquery_free(list->compiled_test);
    qv::rt_free(list);
    list = next;
  }
}

namespace {

// Releases what one particle owns but not its members or siblings. xsd_particles_free must have
// saved or relinked first_child and next_sibling before calling this.
void free_one(XsdParticle *p) {
  qv::rt_free(p->name);
  qv::rt_free(p->type_name);
  qv::rt_free(p->ns);
  qv::rt_free(p->type_ns);
  qv::rt_free(p->fixed);
  qv::rt_free(p->pending_extension_base);
  qv::rt_free(p->wildcard_namespaces);
  qv::rt_free(p->wildcard_target_namespace);
  qv::rt_free(p->simple_content_type);
  qv::rt_free(p->base_type);
  qv::rt_free(p->base_ns);
  qv::rt_free(p->restricted_names);
  xsd_assertions_free(p->assertions);
  // Open content may belong to another holder, so it is released only when this particle is marked
  // as its owner.
  if (p->owns_open_content) xsd_particles_free(p->open_content);
  qv::rt_free(p);
}

// Copies the fields of one particle (not its members or siblings).
XsdParticle *copy_one(QuorvelXsd *xsd, const XsdParticle *p) {
  auto *c = xsd_new<XsdParticle>(xsd);
  if (!c) return nullptr;
  c->kind = p->kind;
  c->lax = p->lax;
  c->min_occurs = p->min_occurs;
  c->max_occurs = p->max_occurs;
  // The string copies are not checked one by one; xsd_cm_copy_list looks at xsd->alloc_failed once
  // the whole copy is done.
  c->name = xsd_strdup(xsd, p->name);
  c->type_name = xsd_strdup(xsd, p->type_name);
  c->ns = xsd_strdup(xsd, p->ns);
  c->type_ns = xsd_strdup(xsd, p->type_ns);
  c->has_default = p->has_default;
  c->has_fixed = p->has_fixed;
  c->fixed = xsd_strdup(xsd, p->fixed);
  c->nillable = p->nillable;
  c->block = p->block;
  c->line = p->line;
  c->column = p->column;
  c->wildcard_namespaces = xsd_strdup(xsd, p->wildcard_namespaces);
  c->wildcard_target_namespace = xsd_strdup(xsd, p->wildcard_target_namespace);
  return c;
}

}  // namespace

// The tree is read as a binary tree (first child left, next sibling right)
// and released by rotating left subtrees to the right: linear time, no
// extra memory, no recursion.
void xsd_particles_free(XsdParticle *list) {
  XsdParticle *p = list;
  while (p) {
    if (XsdParticle *left = p->first_child) {
      // The first member moves in front of its parent, and the parent keeps the remaining members.
      // For A with members B and C and sibling D, B is freed, then A comes up again with only C,
      // then C, A and D go. A particle is freed only once it has no members left.
      p->first_child = left->next_sibling;
      left->next_sibling = p;
      p = left;
    } else {
      XsdParticle *next = p->next_sibling;
      free_one(p);
      p = next;
    }
  }
}

XsdParticle *xsd_particles_append(XsdParticle *list, XsdParticle *tail) {
  // The tail is linked, not copied, so it belongs to the returned list from here on. Either
  // argument may be NULL.
  if (!list) return tail;
  XsdParticle *last = list;
  while (last->next_sibling) last = last->next_sibling;
  last->next_sibling = tail;
  return list;
}

XsdParticle *xsd_cm_copy_list(QuorvelXsd *xsd, const XsdParticle *list) {
  // Pending copies: a source list and the link that receives its copy.
  struct Pending {
    const XsdParticle *source;
    XsdParticle **target;
  };
  XsdParticle *head = nullptr;
  qv::GrowableArray<Pending, 8> pending;
  bool failed = list && !pending.push({list, &head});
  while (!pending.empty() && !failed) {
    // Taken by value before the pop, because the pushes below may reuse or move that entry.
    Pending item = pending.back();
    pending.pop();
    XsdParticle **link = item.target;
    for (const XsdParticle *p = item.source; p && !failed; p = p->next_sibling) {
      XsdParticle *c = copy_one(xsd, p);
      if (!c) break;
      *link = c;
      link = &c->next_sibling;
      // The members are copied later through this address. It lies inside the copied particle, not
      // in the pending array, so it stays valid when the array grows.
      if (p->first_child && !pending.push({p->first_child, &c->first_child})) failed = true;
    }
  }
  // Every copy is linked in as soon as it is made, so releasing head frees the whole partial tree.
  // The flag is set here because a failed push would otherwise leave the handle unmarked.
  if (failed || xsd->alloc_failed) {
    xsd->alloc_failed = true;
    xsd_particles_free(head);
    return nullptr;
  }
  return head;
}

XsdParticle *xsd_wrap_sequence(QuorvelXsd *xsd, XsdParticle *list) {
  // A single particle stays unwrapped and keeps its own bounds.
  if (!list || !list->next_sibling) return list;
  auto *sequence = xsd_new<XsdParticle>(xsd);
  if (!sequence) {
    // The caller has handed the list over, so it is freed here; xsd_resolve_extension_bases relies
    // on this and does not free it again.
    xsd_particles_free(list);
    return nullptr;
  }
  sequence->kind = kParticleSequence;
  sequence->min_occurs = 1;
  sequence->max_occurs = 1;
  sequence->first_child = list;
  return sequence;
}
